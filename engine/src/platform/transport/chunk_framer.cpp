#include "platform/transport/chunk_framer.h"

#include <charconv>

namespace vesk::transport {

void append_chunk(std::string &out, std::string_view data) {
  if (data.empty()) return;
  char size[20];
  const auto [end, error] = std::to_chars(size, size + sizeof size, data.size(), 16);
  out.append(size, end);
  out += "\r\n";
  out += data;
  out += "\r\n";
}

}  // namespace vesk::transport
