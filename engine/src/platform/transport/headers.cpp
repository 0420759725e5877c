#include "platform/transport/headers.h"

#include <algorithm>

namespace vesk::transport {
namespace {

constexpr std::size_t kTypicalFields = 12;

// A string made where it is wanted, from a copy of a view: a field's
// strings are made in their place in the list, not made first and moved.
struct CopyOf {
  std::string_view text;
  // Implicit: the list's element is initialized from it.
  operator std::string() const { return std::string(text); }
};

}  // namespace

bool same_name_bytes(const char *a, const char *b, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Bytes that differ only in the case bit are the same letter in
    // another case, or two different characters.
    const unsigned char folded = x | 0x20;
    if (folded != (y | 0x20) || folded < 'a' || folded > 'z') return false;
  }
  return true;
}

void Headers::add(std::string name, std::string value) {
  // Most messages carry a handful of fields: room for them at once instead
  // of growing one by one.
  if (fields_.capacity() == 0) fields_.reserve(kTypicalFields);
  fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::add_copies(std::string_view name, std::string_view value) {
  if (fields_.capacity() == 0) fields_.reserve(kTypicalFields);
  fields_.emplace_back(CopyOf{name}, CopyOf{value});
}

void Headers::set(std::string_view name, std::string value) {
  auto first = std::find_if(fields_.begin(), fields_.end(),
                            [&](const HeaderField &f) { return header_name_equals(f.name, name); });
  if (first == fields_.end()) {
    fields_.push_back(HeaderField{std::string(name), std::move(value)});
    return;
  }
  first->value = std::move(value);
  fields_.erase(
      std::remove_if(std::next(first), fields_.end(),
                     [&](const HeaderField &f) { return header_name_equals(f.name, name); }),
      fields_.end());
}

std::size_t Headers::remove(std::string_view name) {
  return std::erase_if(fields_,
                       [&](const HeaderField &f) { return header_name_equals(f.name, name); });
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const HeaderField &field : fields_) {
    if (header_name_equals(field.name, name)) return std::string_view(field.value);
  }
  return std::nullopt;
}

std::vector<std::string> Headers::get_all(std::string_view name) const {
  std::vector<std::string> values;
  for (const HeaderField &field : fields_) {
    if (header_name_equals(field.name, name)) values.push_back(field.value);
  }
  return values;
}

bool operator==(const HeaderField &a, const HeaderField &b) {
  return a.name == b.name && a.value == b.value;
}

bool operator==(const Headers &a, const Headers &b) {
  return a.fields_ == b.fields_;
}

}  // namespace vesk::transport
