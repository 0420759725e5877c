#pragma once

#include <cstdint>
#include <string_view>

#include "vesk_engine.h"

namespace vesk::bridge {

inline constexpr std::string_view kResultError = "RESULT_ERROR";
inline constexpr std::string_view kPanicError = "PANIC_ERROR";

// The interface's post function; a later registration replaces the earlier.
void set_post_function(vesk_post_fn post) noexcept;

// Each posts one message to `port` through the registered function; the
// message is freed when the function returns. Without a registered function,
// or when memory runs out, the message is lost.
void post_success(int64_t port) noexcept;                                        // [0, null]
void post_error(int64_t port, std::string_view code, std::string_view message) noexcept;  // [1, code, message, null]
void post_stream_item(int64_t port, int32_t kind, std::string_view message) noexcept;  // [0, [kind, message]]

// Frees a value tree whose nodes, strings and arrays were allocated with malloc.
void free_value_tree(vesk_value *value) noexcept;

}  // namespace vesk::bridge
