#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::transport {

// One header field as it travels: the name keeps the case it was received or
// written with; comparisons of names are case-insensitive.
struct HeaderField {
  std::string name;
  std::string value;
};

// An ordered list of header fields. A name may occur several times; every
// occurrence keeps its value and its position. Lookups ignore the case of
// names (ASCII only), values are compared byte for byte nowhere here.
class Headers {
 public:
  using const_iterator = std::vector<HeaderField>::const_iterator;

  Headers() = default;
  Headers(std::initializer_list<HeaderField> fields) : fields_(fields) {}

  // Appends a field at the end, after any existing field of the same name.
  void add(std::string name, std::string value);
  // The same with copies of `name` and `value`, made in their place in the
  // list: for fields read from a message.
  void add_copies(std::string_view name, std::string_view value);

  // Replaces every field of this name by one field holding `value`, at the
  // position of the first old occurrence (at the end when there was none).
  void set(std::string_view name, std::string value);

  // Removes every field of this name; returns how many were removed.
  std::size_t remove(std::string_view name);

  // Removes every field for which `drop(field)` is true, keeping the order
  // of the rest.
  template <class Predicate>
  std::size_t remove_if(Predicate drop) {
    return std::erase_if(fields_, drop);
  }

  // The value of the first field of this name.
  std::optional<std::string_view> get(std::string_view name) const;

  // The values of every field of this name, in order.
  std::vector<std::string> get_all(std::string_view name) const;

  bool contains(std::string_view name) const { return get(name).has_value(); }

  const_iterator begin() const { return fields_.begin(); }
  const_iterator end() const { return fields_.end(); }
  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }

  friend bool operator==(const Headers &, const Headers &);

 private:
  std::vector<HeaderField> fields_;
};

bool operator==(const HeaderField &a, const HeaderField &b);

// Case-insensitive (ASCII) equality of `size` bytes at `a` and at `b`.
bool same_name_bytes(const char *a, const char *b, std::size_t size);

// Case-insensitive (ASCII) equality of two header names. Inline: most
// comparisons end at the lengths.
inline bool header_name_equals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same_name_bytes(a.data(), b.data(), a.size());
}

}  // namespace vesk::transport
