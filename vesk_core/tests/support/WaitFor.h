#pragma once

#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

// Runs the event loop until a task has finished, for tests: gives the
// task's result or throws its exception (QCoro::waitFor hangs on one).
namespace test {
namespace detail {

template <class T>
QCoro::Task<> finish(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error,
                     bool &done, QEventLoop &loop) {
  try {
    result.emplace(co_await task);
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

inline QCoro::Task<> finishVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done,
                                QEventLoop &loop) {
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

}  // namespace detail

template <class T>
T waitFor(QCoro::Task<T> task) {
  QEventLoop loop;
  std::exception_ptr error;
  bool done = false;
  if constexpr (std::is_void_v<T>) {
    detail::finishVoid(std::move(task), error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    detail::finish(std::move(task), result, error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace test
