#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <string>

#include "platform/transport/headers.h"

namespace vesk::http {

// An HTTP/1 message parser that keeps every header field in arrival order
// (Beast's own message container groups fields of the same name) and
// collects body bytes in `body` for the caller to take as they come.
template <bool isRequest>
class OrderedParser final : public boost::beast::http::basic_parser<isRequest> {
 public:
  // The start line: method and target of a request, or status and reason
  // of a response; `version` is 10 or 11.
  std::string method;
  std::string target;
  unsigned status = 0;
  std::string reason;
  int version = 11;
  transport::Headers headers;
  // Body bytes parsed so far and not yet taken by the caller.
  std::string body;

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb, string_view method_text, string_view target_text,
                       int message_version, error_code &) override;
  void on_response_impl(int code, string_view reason_text, int message_version,
                        error_code &) override;
  void on_field_impl(boost::beast::http::field, string_view name, string_view value,
                     error_code &) override;
  void on_header_impl(error_code &) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t> &, error_code &) override {}
  std::size_t on_body_impl(string_view bytes, error_code &) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code &) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view bytes, error_code &) override;
  void on_finish_impl(error_code &) override {}
};

}  // namespace vesk::http
