#include "engine/EngineLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

constexpr const char *kLibraryFile = "libvesk_engine.so";

QString loaderError() {
  const char *reason = dlerror();
  return reason != nullptr ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
}

}  // namespace

EngineLibrary EngineLibrary::open() {
  // dlopen is called from this executable, so its run path applies.
  void *handle = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw std::runtime_error(QStringLiteral("cannot load the engine library %1: %2. Reinstall the "
                                            "application so that %1 sits beside it.")
                                 .arg(QLatin1String(kLibraryFile), loaderError())
                                 .toStdString());
  }
  return EngineLibrary(handle, QString::fromLatin1(kLibraryFile));
}

void *EngineLibrary::symbol(const char *name) const {
  dlerror();
  void *address = dlsym(handle_, name);
  if (address == nullptr) {
    throw std::runtime_error(QStringLiteral("the engine library %1 has no entry point %2 (%3); "
                                            "the application and its engine do not match")
                                 .arg(fileName_, QLatin1String(name), loaderError())
                                 .toStdString());
  }
  return address;
}
