#pragma once

#include <array>
#include <string_view>

namespace vesk::transport {

// Which bytes a grammar allows, looked up per byte: the checks every head
// and every URL pass would otherwise compare each character with a list.
using CharTable = std::array<bool, 256>;

// ASCII letters and digits, and the characters of `others`.
constexpr CharTable letters_digits_and(std::string_view others) {
  CharTable allowed{};
  for (int c = '0'; c <= '9'; ++c) allowed[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) allowed[c] = allowed[c - 'a' + 'A'] = true;
  for (const char c : others) allowed[static_cast<unsigned char>(c)] = true;
  return allowed;
}

// Whether every byte of `text` is in `table`. The bytes are all looked up,
// without a branch for each: the names this checks are short.
inline bool all_in(const CharTable &table, std::string_view text) {
  bool all = true;
  for (const char c : text) all &= table[static_cast<unsigned char>(c)];
  return all;
}

// The characters of a field name (RFC 9110 tchar): every field of every head
// is looked up here.
inline constexpr CharTable kTokenChars = letters_digits_and("!#$%&'*+-.^_`|~");

}  // namespace vesk::transport
