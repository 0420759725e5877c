// HTTP/2 clients that stall the server's side of a connection: a header
// block never finished, a flow-control window never opened. The deadlines
// end each, and the server goes on serving.
#include <gtest/gtest.h>

#include "echo_handler.h"
#include "h2_frame_client.h"
#include "process.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;
using Frame = H2FrameClient;

// HPACK: GET, https, :path from the static table; :path and :authority as
// literals.
std::string request_block(const std::string &path) {
  std::string block = "\x82\x87";
  block += '\x04';
  block += static_cast<char>(path.size());
  block += path;
  block += "\x01\x01t";
  return block;
}

http::ServerOptions short_deadlines() {
  http::ServerOptions options = quick_server_options();
  options.deadlines.request_head = 300ms;
  options.deadlines.body_write = 300ms;
  options.deadlines.idle_keep_alive = 30s;
  return options;
}

void expect_server_still_serves(const TestServer &server) {
  const ProcessResult next = run_process(server.curl({"--http2", server.url(true, "/")}));
  EXPECT_EQ(next.exit_code, 0) << next.err;
}

TEST(H2Deadlines, HeaderBlockLeftOpenClosesTheConnection) {
  TestServer server(echo_handler(), short_deadlines());
  H2FrameClient client(server.tls_port());
  client.send_frame(Frame::kSettings, 0, 0, "");
  // A HEADERS frame without END_HEADERS: CONTINUATION frames must follow,
  // and none ever does.
  client.send_frame(Frame::kHeaders, 0, 1, request_block("/"));
  EXPECT_TRUE(client.closed_within(10s));
  expect_server_still_serves(server);
}

TEST(H2Deadlines, AnswerBehindAWindowThatNeverOpensIsReset) {
  TestServer server(echo_handler(), short_deadlines());
  H2FrameClient client(server.tls_port());
  client.send_frame(Frame::kSettings, 0, 0, Frame::setting(0x4, 0));  // INITIAL_WINDOW_SIZE 0
  client.send_frame(Frame::kHeaders, Frame::kEndHeaders | Frame::kEndStream, 1,
                    request_block("/big"));
  bool reset = false;
  bool answered = false;
  while (auto frame = client.read_frame(10s)) {
    if (frame->stream != 1) continue;
    answered = answered || frame->type == Frame::kHeaders;
    EXPECT_NE(frame->type, Frame::kData) << "the window was shut";
    if (frame->type == Frame::kRstStream) {
      reset = true;
      break;
    }
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(reset) << "the stream was left waiting";
  expect_server_still_serves(server);
}

}  // namespace
}  // namespace vesk::test
