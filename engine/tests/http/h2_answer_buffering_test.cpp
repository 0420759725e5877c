// A streamed answer on HTTP/2 is read from its source only as fast as the
// client takes it: the server holds little of it ahead of the client, and a
// slow client still gets every byte in order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <future>
#include <memory>

#include "h2_frame_client.h"
#include "process.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;
using Frame = H2FrameClient;

constexpr std::size_t kPiece = 8 * 1024;
// What the server may read ahead of a client that takes nothing: a little
// more than one piece past one DATA frame. It read 256 KiB ahead before.
constexpr std::size_t kMostReadAhead = 64 * 1024;

char byte_at(std::size_t position) {
  return static_cast<char>('a' + position % 23);
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = byte_at(i);
  return bytes;
}

// How much of the body the server asked for, and when it let go of it.
struct BodyRecord {
  std::atomic<std::size_t> read{0};
  std::promise<void> released;
};

// `size` bytes of pattern() in pieces of kPiece, counted as they are read.
class CountedBody final : public transport::BodySource {
 public:
  CountedBody(std::shared_ptr<BodyRecord> record, std::size_t size)
      : record_(std::move(record)), size_(size) {}
  ~CountedBody() override { record_->released.set_value(); }

  boost::asio::awaitable<transport::BodyChunk> read() override {
    const std::size_t position = record_->read;
    if (position == size_) co_return transport::BodyChunk{{}, true, {}};
    const std::size_t count = std::min(kPiece, size_ - position);
    std::string piece(count, '\0');
    for (std::size_t i = 0; i < count; ++i) piece[i] = byte_at(position + i);
    record_->read = position + count;
    co_return transport::BodyChunk{std::move(piece), false, {}};
  }

 private:
  std::shared_ptr<BodyRecord> record_;
  std::size_t size_;
};

http::Handler counted_body_handler(std::shared_ptr<BodyRecord> record, std::size_t size) {
  return [record, size](http::Request &) -> boost::asio::awaitable<http::Response> {
    http::Response response;
    response.streamed_body = std::make_shared<CountedBody>(record, size);
    response.streamed_length = size;
    co_return response;
  };
}

TEST(H2AnswerBuffering, ClientThatTakesNothingStopsTheReading) {
  auto record = std::make_shared<BodyRecord>();
  auto released = record->released.get_future();
  http::ServerOptions options = quick_server_options();
  options.deadlines.body_write = 300ms;
  TestServer server(counted_body_handler(record, 4 * 1024 * 1024), options);
  H2FrameClient client(server.tls_port());
  client.send_frame(Frame::kSettings, 0, 0, Frame::setting(0x4, 0));  // INITIAL_WINDOW_SIZE 0
  // GET https :path "/" from the static table, :authority "t".
  client.send_frame(Frame::kHeaders, Frame::kEndHeaders | Frame::kEndStream, 1,
                    "\x82\x87\x84\x01\x01t");
  bool reset = false;
  while (auto frame = client.read_frame(10s)) {
    if (frame->stream == 1 && frame->type == Frame::kRstStream) {
      reset = true;
      break;
    }
  }
  // The stalled answer ends at its deadline, which lets go of the body.
  ASSERT_TRUE(reset);
  ASSERT_EQ(released.wait_for(10s), std::future_status::ready);
  EXPECT_GT(record->read, 0u);
  EXPECT_LE(record->read, kMostReadAhead);
}

TEST(H2AnswerBuffering, SlowClientGetsTheWholeBodyInOrder) {
  constexpr std::size_t kSize = 3 * 1024 * 1024;
  auto record = std::make_shared<BodyRecord>();
  TestServer server(counted_body_handler(record, kSize));
  const ProcessResult result =
      run_process(server.curl({"--http2", "--limit-rate", "2M", server.url(true, "/slow")}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_EQ(result.out.size(), kSize);
  EXPECT_TRUE(result.out == pattern(kSize)) << "the body arrived changed";
  EXPECT_EQ(record->read, kSize);
}

}  // namespace
}  // namespace vesk::test
