#pragma once

namespace vesk::transport {

// Readies the calling thread to run one of the engine's event loops. Such a
// thread is never cancelled, so cancellation is turned off for it, and its
// cancel type is made asynchronous: with cancellation off that changes
// nothing about when it could be cancelled (never), but the C library's
// socket calls, which are cancellation points, then skip the two atomic
// updates each makes to mark the call as one. A loop makes several such
// calls a request.
void prepare_loop_thread() noexcept;

}  // namespace vesk::transport
