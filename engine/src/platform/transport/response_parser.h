#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <string>

#include "platform/transport/headers.h"

namespace vesk::transport {

// Parses an origin's HTTP/1 answer: the fields go straight into an ordered
// list (no per-field allocation of a second container), and the body bytes
// into the room the reader sets before each read.
class ResponseParser final : public boost::beast::http::basic_parser<false> {
 public:
  unsigned status = 0;
  std::string reason;
  Headers headers;
  // Where the next body bytes go and how many fit there; both advance as
  // bytes arrive. Without room the parser stops with `need_buffer`.
  char *body_data = nullptr;
  std::size_t body_room = 0;

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb, string_view, string_view, int,
                       error_code &) override {}
  void on_response_impl(int code, string_view reason_text, int, error_code &) override;
  void on_field_impl(boost::beast::http::field, string_view name, string_view value,
                     error_code &) override;
  void on_header_impl(error_code &) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t> &, error_code &) override {}
  std::size_t on_body_impl(string_view bytes, error_code &ec) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code &) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view bytes, error_code &ec) override;
  void on_finish_impl(error_code &) override {}
};

}  // namespace vesk::transport
