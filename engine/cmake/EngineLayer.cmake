# vesk_engine_layer(<target> DIRECTORIES <dir>... SOURCES <file>... DEPENDS <target>...)
#
# One layer of the engine as a static, position-independent library. The
# layer sees its own headers and, through its PUBLIC dependencies, those of
# the layers below it; nothing else of engine/src. Its headers are offered
# from a directory of its own in the build tree that links only the layer's
# DIRECTORIES (paths under engine/src), so an include of a higher or sibling
# layer fails to build.
include(CheckCXXCompilerFlag)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  check_cxx_compiler_flag(-mtls-dialect=gnu2 VESK_TLS_DESCRIPTORS)
endif()

function(vesk_engine_layer target)
  cmake_parse_arguments(LAYER "" "" "DIRECTORIES;SOURCES;DEPENDS" ${ARGN})
  add_library(${target} STATIC ${LAYER_SOURCES})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # The library is loaded with dlopen, so its thread-locals (Asio's frame
  # cache, the log's per-thread records) are reached through the dynamic
  # model. TLS descriptors make each reach a short call that keeps every
  # register, where __tls_get_addr is a full call: 400 fewer instructions a
  # request on the plain row. AArch64 uses descriptors by default.
  if(VESK_TLS_DESCRIPTORS)
    target_compile_options(${target} PRIVATE -mtls-dialect=gnu2)
  endif()
  # Each thread keeps up to 16 freed blocks of a kind (coroutine frames,
  # handlers, operations) for the next ones. On 10 connections, 8 left 2.7
  # blocks a request to malloc and 16 leave 0.75; on 50, 16 leave 3.6 and 32
  # leave 2.5, but the longer scan of the slots costs what that saves.
  target_compile_definitions(${target} PUBLIC
    BOOST_ASIO_NO_DEPRECATED
    BOOST_ASIO_DISABLE_BOOST_COROUTINE
    BOOST_ASIO_RECYCLING_ALLOCATOR_CACHE_SIZE=16)
  set(root "${CMAKE_BINARY_DIR}/engine/layers/${target}")
  foreach(directory IN LISTS LAYER_DIRECTORIES)
    get_filename_component(parent "${root}/${directory}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/engine/src/${directory}" "${root}/${directory}"
      SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${root}")
  target_link_libraries(${target} PUBLIC ${LAYER_DEPENDS})
endfunction()
