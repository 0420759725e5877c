#pragma once

#include <QString>

// The engine's shared library, opened once and kept open for the life of the
// process. On Linux it is libvesk_engine.so, found by the ordinary library
// search (the executable's run path names the folder it ships in).
class EngineLibrary {
 public:
  // Opens the engine; throws std::runtime_error naming the library and the
  // loader's reason when it cannot be opened.
  static EngineLibrary open();

  // The address of an exported symbol; throws std::runtime_error when the
  // engine does not export it.
  void *symbol(const char *name) const;

  const QString &fileName() const { return fileName_; }

 private:
  EngineLibrary(void *handle, QString fileName) : handle_(handle), fileName_(std::move(fileName)) {}

  void *handle_;
  QString fileName_;
};
