#pragma once

namespace vesk::core {

// Tells the C library to keep freed memory for reuse instead of handing it
// back to the system after every large free. A service that builds a
// 100 KiB answer per request would otherwise give the pages back and fault
// them in again on the next request. Done once per process; later calls do
// nothing.
void keep_freed_memory_for_reuse() noexcept;

}  // namespace vesk::core
