#include <gtest/gtest.h>

#include <boost/beast/http/error.hpp>
#include <string>
#include <string_view>

#include "platform/transport/field_lines.h"
#include "platform/transport/request_parser.h"
#include "platform/transport/response_parser.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;
using boost::system::error_code;

struct Fed {
  error_code ec;
  std::string body;
};

// Feeds `answer` to `parser` as a connection does: `step` bytes arrive at a
// time, what a put leaves waits in the buffer for the next, and each put
// has `room` bytes for the body. The end of `answer` is the end of the
// stream when `closes`.
Fed feed(Http1Parser &parser, std::string_view answer, std::size_t step, std::size_t room = 4096,
         bool closes = false) {
  Fed fed;
  std::string buffer;
  std::size_t arrived = 0;
  for (;;) {
    while (!parser.is_done()) {
      std::string piece(room, '\0');
      parser.body_data = piece.data();
      parser.body_room = room;
      const std::size_t used = parser.put(boost::asio::buffer(buffer), fed.ec);
      buffer.erase(0, used);
      fed.body.append(piece.data(), room - parser.body_room);
      parser.body_data = nullptr;
      if (fed.ec == error::need_more) break;
      if (fed.ec && fed.ec != error::need_buffer) return fed;
    }
    if (parser.is_done()) return fed;
    if (arrived == answer.size()) {
      if (closes) parser.put_eof(fed.ec);
      return fed;
    }
    buffer.append(answer.substr(arrived, step));
    arrived = std::min(answer.size(), arrived + step);
  }
}

// Every case is fed whole, and in pieces of 1, 2, 3 and 7 bytes: each head
// and chunk line is then cut at every place.
const std::size_t kSteps[] = {1, 2, 3, 7, 1 << 20};

struct HeadCase {
  std::string name;
  std::string head;  // up to the empty line, which the test adds
  error_code ec{};
  unsigned status = 200;
  std::string reason{};
  Headers headers{};
};

class ResponseHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ResponseHead, ParsesOrRejects) {
  const HeadCase &c = GetParam();
  for (const std::size_t step : kSteps) {
    SCOPED_TRACE("pieces of " + std::to_string(step));
    ResponseParser parser;
    parser.skip(true);
    const Fed fed = feed(parser, c.head + "\r\n", step);
    EXPECT_EQ(fed.ec, c.ec) << fed.ec.message();
    if (c.ec) continue;
    EXPECT_TRUE(parser.is_done());
    EXPECT_EQ(parser.status, c.status);
    EXPECT_EQ(parser.reason, c.reason);
    EXPECT_EQ(parser.headers, c.headers);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResponseHead,
    ::testing::Values(
        HeadCase{"fields_in_order_trimmed",
                 "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Two: \t two  words \t\r\n"
                 "set-cookie: b=2\r\nX-Empty:\r\n",
                 {},
                 200,
                 "OK",
                 {{"Set-Cookie", "a=1"},
                  {"X-Two", "two  words"},
                  {"set-cookie", "b=2"},
                  {"X-Empty", ""}}},
        HeadCase{"no_fields", "HTTP/1.0 404 Not Found\r\n", {}, 404, "Not Found", {}},
        HeadCase{"reason_missing", "HTTP/1.1 204\r\n", {}, 204, "", {}},
        HeadCase{"reason_empty", "HTTP/1.1 200 \r\n", {}, 200, "", {}},
        HeadCase{"reason_with_utf8", "HTTP/1.1 200 \xe5\xa5\xbd\r\n", {}, 200, "\xe5\xa5\xbd", {}},
        HeadCase{"folded_value_joined_with_spaces",
                 "HTTP/1.1 200 OK\r\nX-Fold: a\r\n  b\r\n\t\r\n\tc\r\nX-Next: d\r\n",
                 {},
                 200,
                 "OK",
                 {{"X-Fold", "a b c"}, {"X-Next", "d"}}},
        HeadCase{"equal_lengths_are_one",
                 "HTTP/1.1 200 OK\r\nContent-Length: 0, 0\r\nContent-Length: 0\r\n",
                 {},
                 200,
                 "OK",
                 {{"Content-Length", "0, 0"}, {"Content-Length", "0"}}},
        HeadCase{"version_2", "HTTP/2.0 200 OK\r\n", error::bad_version},
        HeadCase{"version_1_2", "HTTP/1.2 200 OK\r\n", error::bad_version},
        HeadCase{"not_http", "ICY 200 OK\r\n", error::bad_version},
        HeadCase{"status_two_digits", "HTTP/1.1 20 OK\r\n", error::bad_status},
        HeadCase{"status_four_digits", "HTTP/1.1 2000 OK\r\n", error::bad_status},
        HeadCase{"reason_with_control", "HTTP/1.1 200 O\x01K\r\n", error::bad_reason},
        HeadCase{"status_line_bare_lf", "HTTP/1.1 200 OK\nX: y\r\n", error::bad_line_ending},
        HeadCase{"name_with_space", "HTTP/1.1 200 OK\r\nBad Name: x\r\n", error::bad_field},
        HeadCase{"space_before_colon", "HTTP/1.1 200 OK\r\nX : y\r\n", error::bad_field},
        HeadCase{"empty_name", "HTTP/1.1 200 OK\r\n: y\r\n", error::bad_field},
        HeadCase{"no_colon", "HTTP/1.1 200 OK\r\nX-Alone\r\n", error::bad_field},
        HeadCase{"first_line_folded", "HTTP/1.1 200 OK\r\n X: y\r\n", error::bad_field},
        HeadCase{"value_with_nul", std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\n", 25),
                 error::bad_value},
        HeadCase{"value_with_cr", "HTTP/1.1 200 OK\r\nX: a\rInjected: 1\r\n", error::bad_value},
        HeadCase{"value_with_del", "HTTP/1.1 200 OK\r\nX: a\x7f\r\n", error::bad_value},
        HeadCase{"field_bare_lf", "HTTP/1.1 200 OK\r\nX: a\nY: b\r\n", error::bad_line_ending},
        // Values past sixteen bytes, with what a value may not hold at either
        // side of the sixteenth.
        HeadCase{"long_values_with_tabs",
                 "HTTP/1.1 200 OK\r\nX-Long: 0123456789abcde\tf\t0123456789abcdef\t!\r\n"
                 "Date: Sun, 03 Jan 2027 20:34:57 GMT\r\n",
                 {},
                 200,
                 "OK",
                 {{"X-Long", "0123456789abcde\tf\t0123456789abcdef\t!"},
                  {"Date", "Sun, 03 Jan 2027 20:34:57 GMT"}}},
        HeadCase{"long_value_with_nul",
                 std::string("HTTP/1.1 200 OK\r\nX: 0123456789abcdef\0\r\n", 39), error::bad_value},
        HeadCase{"long_value_with_cr",
                 "HTTP/1.1 200 OK\r\nX: 0123456789abcde\rInjected: 1\r\nY: 0123456789abcdef\r\n",
                 error::bad_value},
        HeadCase{"long_value_with_del", "HTTP/1.1 200 OK\r\nX: 0123456789abcdef0\x7f\r\nY: z\r\n",
                 error::bad_value},
        HeadCase{"long_value_bare_lf",
                 "HTTP/1.1 200 OK\r\nX: 0123456789abcdef\nY: 0123456789abcdef\r\n",
                 error::bad_line_ending},
        HeadCase{"length_not_a_number", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n",
                 error::bad_content_length},
        HeadCase{"length_signed", "HTTP/1.1 200 OK\r\nContent-Length: +1\r\n",
                 error::bad_content_length},
        HeadCase{"length_empty_element", "HTTP/1.1 200 OK\r\nContent-Length: 1,,1\r\n",
                 error::bad_content_length},
        HeadCase{"length_too_large", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n",
                 error::bad_content_length},
        HeadCase{"lengths_differ", "HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n",
                 error::multiple_content_length},
        HeadCase{"length_then_chunked",
                 "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n",
                 error::bad_transfer_encoding},
        HeadCase{"chunked_then_length",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n",
                 error::bad_content_length},
        HeadCase{"chunked_twice",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n",
                 error::bad_transfer_encoding}),
    [](const auto &info) { return info.param.name; });

struct FramingCase {
  std::string name;
  std::string answer;
  std::string body;
  bool keep_alive = true;
  bool closes = false;  // the body runs to the end of the stream
  error_code ec{};
};

class ResponseFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ResponseFraming, ReadsTheBodyAsTheHeadFramesIt) {
  const FramingCase &c = GetParam();
  for (const std::size_t step : kSteps) {
    for (const std::size_t room : {1, 3, 4096}) {
      SCOPED_TRACE("pieces of " + std::to_string(step) + ", room " + std::to_string(room));
      ResponseParser parser;
      const Fed fed = feed(parser, c.answer, step, room, c.closes);
      EXPECT_EQ(fed.ec, c.ec) << fed.ec.message();
      if (c.ec) continue;
      EXPECT_TRUE(parser.is_done());
      EXPECT_EQ(fed.body, c.body);
      EXPECT_EQ(parser.keep_alive(), c.keep_alive);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResponseFraming,
    ::testing::Values(
        FramingCase{"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        FramingCase{"length_zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
        FramingCase{"chunked_with_extension_and_trailer",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "3;name=\"v\"\r\nabc\r\nA \r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n",
                    "abc0123456789"},
        FramingCase{
            "chunked_after_gzip",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
            "hi"},
        FramingCase{"chunked_not_last_runs_to_the_end",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\nzz", "zz", false,
                    true},
        FramingCase{"until_close", "HTTP/1.1 200 OK\r\n\r\nto the end", "to the end", false, true},
        FramingCase{"no_body_for_204", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", ""},
        FramingCase{"no_body_for_304", "HTTP/1.1 304 Not Modified\r\n\r\n", ""},
        FramingCase{"switched_protocols_never_kept",
                    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n", "", false},
        FramingCase{"close_asked",
                    "HTTP/1.1 200 OK\r\nConnection: Upgrade, close\r\n"
                    "Content-Length: 1\r\n\r\nx",
                    "x", false},
        FramingCase{"http10_closes_by_default", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx",
                    "x", false},
        FramingCase{"http10_keep_alive",
                    "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx", "x"},
        FramingCase{"length_cut_short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", "",
                    true, true, error::partial_message},
        FramingCase{"chunked_cut_short",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "", true, true,
                    error::partial_message},
        FramingCase{"head_cut_short", "HTTP/1.1 200 OK\r\nX: y\r\n", "", true, true,
                    error::partial_message},
        FramingCase{"chunk_size_not_hex",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "", true, false,
                    error::bad_chunk},
        FramingCase{"chunk_size_too_large",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n",
                    "", true, false, error::bad_chunk},
        FramingCase{"chunk_without_its_crlf",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhiX\r\n0\r\n\r\n",
                    "", true, false, error::bad_chunk},
        FramingCase{"chunk_extension_with_control",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;a\x01\r\nhi\r\n", "",
                    true, false, error::bad_chunk_extension}),
    [](const auto &info) { return info.param.name; });

// A put ends with the head: the body that came with it waits for its room.
TEST(ResponseParser, StopsAfterTheHeadAndCountsTheBodyLeft) {
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef";
  ResponseParser parser;
  error_code ec;
  const std::size_t head = parser.put(boost::asio::buffer(answer), ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(head, answer.size() - 6);
  EXPECT_EQ(parser.content_length(), 6u);
  EXPECT_EQ(parser.content_length_remaining(), 6u);
  char room[4];
  parser.body_data = room;
  parser.body_room = sizeof room;
  EXPECT_EQ(parser.put(boost::asio::buffer(answer.data() + head, 6), ec), 4u);
  EXPECT_EQ(ec, error::need_buffer);
  EXPECT_EQ(std::string_view(room, 4), "abcd");
  EXPECT_EQ(parser.content_length_remaining(), 2u);
}

TEST(ResponseParser, AHeadLongerThanTheLimitFails) {
  const std::string head = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(100, 'v') + "\r\n\r\n";
  for (const bool whole : {true, false}) {
    ResponseParser parser;
    parser.header_limit(64);
    error_code ec;
    parser.put(boost::asio::buffer(head.data(), whole ? head.size() : 80), ec);
    EXPECT_EQ(ec, error::header_limit) << whole;
  }
}

TEST(ResponseParser, TheEndOfTheStreamBeforeAnyByteIsNoAnswer) {
  ResponseParser parser;
  error_code ec;
  parser.put_eof(ec);
  EXPECT_EQ(ec, error::end_of_stream);
  EXPECT_FALSE(parser.got_some());
}

struct RequestCase {
  std::string name;
  std::string request;
  error_code ec{};
  std::string method{};
  std::string target{};
  std::string body{};
  bool keep_alive = true;
};

class RequestHead : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestHead, ParsesOrRejects) {
  const RequestCase &c = GetParam();
  for (const std::size_t step : kSteps) {
    SCOPED_TRACE("pieces of " + std::to_string(step));
    RequestParser parser;
    const Fed fed = feed(parser, c.request, step, 3);
    EXPECT_EQ(fed.ec, c.ec) << fed.ec.message();
    if (c.ec) continue;
    EXPECT_TRUE(parser.is_done());
    EXPECT_EQ(parser.method, c.method);
    EXPECT_EQ(parser.target, c.target);
    EXPECT_EQ(fed.body, c.body);
    EXPECT_EQ(parser.keep_alive(), c.keep_alive);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestHead,
    ::testing::Values(
        RequestCase{"get", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", {}, "GET", "/a?b=1"},
        RequestCase{"absolute_target_http10",
                    "GET http://x/ HTTP/1.0\r\n\r\n",
                    {},
                    "GET",
                    "http://x/",
                    "",
                    false},
        RequestCase{"connect",
                    "CONNECT x:443 HTTP/1.1\r\nConnection: close\r\n\r\n",
                    {},
                    "CONNECT",
                    "x:443",
                    "",
                    false},
        RequestCase{"length_body",
                    "POST / HTTP/1.1\r\nContent-Length: 6\r\n\r\nposted",
                    {},
                    "POST",
                    "/",
                    "posted"},
        RequestCase{"chunked_body",
                    "PUT /f HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "4\r\npost\r\n2\r\ned\r\n0\r\n\r\n",
                    {},
                    "PUT",
                    "/f",
                    "posted"},
        RequestCase{"method_not_a_token", "G(T / HTTP/1.1\r\n\r\n", error::bad_method},
        RequestCase{"two_spaces", "GET  / HTTP/1.1\r\n\r\n", error::bad_target},
        RequestCase{"target_with_control", "GET /a\x01 HTTP/1.1\r\n\r\n", error::bad_target},
        RequestCase{"no_version", "GET /\r\n\r\n", error::bad_target},
        RequestCase{"version_2", "GET / HTTP/2.0\r\n\r\n", error::bad_version},
        RequestCase{"gzip_only_cannot_be_framed",
                    "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
                    error::bad_transfer_encoding},
        RequestCase{"smuggled_length",
                    "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
                    error::bad_content_length}),
    [](const auto &info) { return info.param.name; });

// Values are read a word at a time: a control byte is found at every place
// of every word, and tabs pass.
TEST(FieldLines, ControlBytesAreFoundAnywhereInAValue) {
  for (std::size_t size = 1; size <= 25; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string value(size, 'v');
      value[at] = '\t';
      EXPECT_TRUE(is_field_text(value)) << size << " " << at;
      for (const char control : {'\0', '\x1f', '\x7f', '\r'}) {
        value[at] = control;
        EXPECT_FALSE(is_field_text(value)) << size << " " << at << " " << int{control};
      }
    }
  }
}

}  // namespace
}  // namespace vesk::transport
