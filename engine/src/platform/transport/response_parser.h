#pragma once

#include <string>
#include <string_view>

#include "platform/transport/http1_parser.h"

namespace vesk::transport {

// Parses an origin's HTTP/1 answer: its status line and fields, then its
// body as the head frames it (a length, chunks, or up to the end of the
// stream).
class ResponseParser final : public Http1Parser {
 public:
  unsigned status = 0;
  std::string reason;

  // The answer to a HEAD request: no body follows its head.
  void skip(bool on) { skip_body_ = on; }
  // Whether the connection may carry another request once the answer is
  // complete (the head has been parsed).
  bool keep_alive() const;

 private:
  boost::system::error_code parse_head(std::string_view status_line,
                                       std::string_view field_lines) override;
  boost::system::error_code parse_status_line(std::string_view line);

  bool http11_ = true;
  bool skip_body_ = false;
};

}  // namespace vesk::transport
