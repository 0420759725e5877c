#include "bridge_generated/utf8.h"

#include <cstdint>

namespace vesk::bridge {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
  int continuation_bytes;  // 0 means the byte cannot start a sequence
  uint8_t second_min;
  uint8_t second_max;
};

LeadByte classify(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if ((byte >= 0xE1 && byte <= 0xEC) || byte == 0xEE || byte == 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

}  // namespace

std::string repair_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    const LeadByte lead = classify(byte);
    size_t end = i + 1;
    bool complete = lead.continuation_bytes > 0;
    for (int k = 0; complete && k < lead.continuation_bytes; ++k) {
      const uint8_t min = k == 0 ? lead.second_min : 0x80;
      const uint8_t max = k == 0 ? lead.second_max : 0xBF;
      if (end >= bytes.size() || static_cast<uint8_t>(bytes[end]) < min ||
          static_cast<uint8_t>(bytes[end]) > max) {
        complete = false;
      } else {
        ++end;
      }
    }
    if (complete) {
      text.append(bytes.substr(i, end - i));
    } else {
      // Everything before the offending byte is one maximal invalid subpart;
      // the offending byte is looked at again as a possible start.
      text.append(kReplacement);
    }
    i = end;
  }
  return text;
}

}  // namespace vesk::bridge
