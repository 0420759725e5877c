#pragma once

#include <string>
#include <string_view>

#include "platform/transport/http1_parser.h"

namespace vesk::transport {

// Parses a browser's HTTP/1 request: its request line and fields, then its
// body, of declared length or chunked. A transfer coding other than chunked
// last cannot be framed and fails, as does a length beside it.
class RequestParser final : public Http1Parser {
 public:
  std::string method;
  std::string target;
  // 10 or 11.
  int version = 11;

  // Whether the connection may carry another request once this one is
  // answered (the head has been parsed).
  bool keep_alive() const { return connection_stays_open(version == 11); }

 private:
  boost::system::error_code parse_head(std::string_view request_line,
                                       std::string_view field_lines) override;
  boost::system::error_code parse_request_line(std::string_view line);
};

}  // namespace vesk::transport
