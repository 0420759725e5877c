#pragma once

#include <cstdint>
#include <string>

namespace vesk::web_server {

// A TCP port that the system reports free on `address` at this moment (it is
// not reserved). Throws std::system_error when the system cannot tell.
uint16_t find_available_port(const std::string &address);

}  // namespace vesk::web_server
