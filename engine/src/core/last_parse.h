#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vesk::core {

// The last text read and what was made of it, for a text that seldom
// changes between calls (an upstream address, say) where reading it again
// costs more than the call's other work. Not for concurrent use: keep one
// per thread.
template <class Value>
class LastParse {
 public:
  // What `parse(text)` returns, made again only when `text` is not the last
  // one's.
  template <class Parse>
  const Value &of(std::string_view text, Parse &&parse) {
    if (!filled_ || text != text_) {
      value_ = std::forward<Parse>(parse)(text);
      text_ = text;
      filled_ = true;
    }
    return value_;
  }

 private:
  std::string text_;
  Value value_{};
  bool filled_ = false;
};

}  // namespace vesk::core
