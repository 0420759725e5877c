#include "platform/http/ordered_parser.h"

namespace vesk::http {

template <bool isRequest>
void OrderedParser<isRequest>::on_request_impl(boost::beast::http::verb, string_view method_text,
                                               string_view target_text, int message_version,
                                               error_code &) {
  method = std::string(method_text);
  target = std::string(target_text);
  version = message_version;
}

template <bool isRequest>
void OrderedParser<isRequest>::on_response_impl(int code, string_view reason_text,
                                                int message_version, error_code &) {
  status = static_cast<unsigned>(code);
  reason = std::string(reason_text);
  version = message_version;
}

template <bool isRequest>
void OrderedParser<isRequest>::on_field_impl(boost::beast::http::field, string_view name,
                                             string_view value, error_code &) {
  headers.add(std::string(name), std::string(value));
}

template <bool isRequest>
std::size_t OrderedParser<isRequest>::on_body_impl(string_view bytes, error_code &) {
  body.append(bytes.data(), bytes.size());
  return bytes.size();
}

template <bool isRequest>
std::size_t OrderedParser<isRequest>::on_chunk_body_impl(std::uint64_t, string_view bytes,
                                                         error_code &) {
  body.append(bytes.data(), bytes.size());
  return bytes.size();
}

template class OrderedParser<true>;
template class OrderedParser<false>;

}  // namespace vesk::http
