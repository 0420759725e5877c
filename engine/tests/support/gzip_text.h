#pragma once

#include <string>

namespace vesk::test {

// `text` compressed into one gzip member, as a server would send it.
std::string gzip(const std::string &text);

}  // namespace vesk::test
