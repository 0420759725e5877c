#pragma once

#include <qcoro/qcorotask.h>

namespace test {

// A task that has its value at once, for fakes of asynchronous services.
template <class T>
QCoro::Task<T> answer(T value) {
  co_return value;
}

}  // namespace test
