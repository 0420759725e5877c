// The TLS stream of origin connections, against a one-connection TLS origin
// that does as each case says once the handshake is done.
#include "platform/transport/tls_stream.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/transport/origin_body.h"
#include "platform/transport/origin_connection.h"
#include "platform/transport/origin_connector.h"
#include "platform/transport/origin_message.h"
#include "platform/transport/write_all.h"
#include "read_to_failure.h"
#include "run_coroutine.h"
#include "temp_dir.h"
#include "test_certificates.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kUpload = 4 * 1024 * 1024;

enum class Origin {
  ends_tls,       // sends close_notify, then its FIN
  drops,          // closes the connection without ending TLS
  silent,         // reads and never sends
  answers_late,   // sends "late" after 600 ms, then ends TLS
  counts_upload,  // reads kUpload bytes, answers with their sum, ends TLS
  answers,        // sends kAnswerHead with kAnswerBody, the start of the body
                  // in the head's record, the rest in full records
  sends_two,      // sends "first" and "second" in a record each, then ends TLS
};

constexpr std::size_t kAnswerBodySize = 4 * TlsStream::kRecordData + 1000;
// More than the client's first read of a head takes.
constexpr std::size_t kBodyWithHead = 6000;
const std::string kAnswerHead =
    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kAnswerBodySize) + "\r\n\r\n";
const std::string kAnswerBody = [] {
  std::string body(kAnswerBodySize, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}();

// A digest that tells bytes in another order apart (FNV-1a).
std::uint64_t ordered_digest(const char *data, std::size_t size) {
  std::uint64_t digest = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    digest = (digest ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
  }
  return digest;
}

class TlsOrigin {
 public:
  explicit TlsOrigin(Origin behaviour) : certificates_(test::make_test_certificates(dir_.path())) {
    setenv("SSL_CERT_FILE", certificates_.root_cert.c_str(), 1);
    tls_.use_certificate_chain_file(certificates_.leaf_cert.string());
    tls_.use_private_key_file(certificates_.leaf_key.string(), asio::ssl::context::pem);
    thread_ = std::thread([this, behaviour] { serve(behaviour); });
  }
  ~TlsOrigin() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_RDWR);
    thread_.join();
  }
  std::string url() const {
    return "https://localhost:" + std::to_string(acceptor_.local_endpoint().port()) + "/";
  }

 private:
  void serve(Origin behaviour) {
    boost::system::error_code ec;
    tcp::socket socket = acceptor_.accept(ec);
    if (ec) return;
    descriptor_ = socket.native_handle();
    asio::ssl::stream<tcp::socket &> stream(socket, tls_);
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    std::string upload;
    switch (behaviour) {
      case Origin::counts_upload:
        upload.resize(kUpload);
        asio::read(stream, asio::buffer(upload), ec);
        if (!ec)
          asio::write(stream, asio::buffer(std::to_string(ordered_digest(upload.data(), kUpload))),
                      ec);
        stream.shutdown(ec);
        break;
      case Origin::answers:
        asio::write(stream, asio::buffer(kAnswerHead + kAnswerBody.substr(0, kBodyWithHead)), ec);
        if (!ec) asio::write(stream, asio::buffer(kAnswerBody.substr(kBodyWithHead)), ec);
        stream.shutdown(ec);
        break;
      case Origin::sends_two:
        asio::write(stream, asio::buffer(std::string("first")), ec);
        if (!ec) asio::write(stream, asio::buffer(std::string("second")), ec);
        stream.shutdown(ec);
        break;
      case Origin::answers_late:
        std::this_thread::sleep_for(600ms);
        asio::write(stream, asio::buffer(std::string("late")), ec);
        [[fallthrough]];
      case Origin::ends_tls:
        // Waits for the client's close_notify, or for its end.
        stream.shutdown(ec);
        break;
      case Origin::drops:
        socket.shutdown(tcp::socket::shutdown_send, ec);
        break;
      case Origin::silent:
        break;
    }
    char sink[4096];
    while (!ec) stream.next_layer().read_some(asio::buffer(sink), ec);
  }

  test::TempDir dir_;
  test::TestCertificates certificates_;
  asio::io_context io_;
  tcp::acceptor acceptor_{io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  std::atomic<int> descriptor_{-1};
  std::thread thread_;
};

using Read = test::ReadToFailure;

// Connects and shakes hands with `origin`, lets `before_reading` act on the
// stream, then reads until the first failure.
template <class Act>
Read read_from(const TlsOrigin &origin, Act before_reading) {
  return test::run_coroutine([&]() -> asio::awaitable<Read> {
    const OriginConnector connector(Deadlines{}, {}, nullptr);
    const auto executor = co_await asio::this_coro::executor;
    const auto address = parse_origin_url(origin.url());
    auto connected = co_await connector.connect_tls(executor, *address);
    if (!connected.stream) {
      ADD_FAILURE() << connected.error;
      co_return Read{};
    }
    TlsStream &stream = *connected.stream;
    co_await before_reading(stream);
    co_return co_await test::read_to_failure(stream);
  }());
}

asio::awaitable<void> nothing(TlsStream &) {
  co_return;
}

TEST(TlsStream, TellsHowTheOriginEndedTheConnection) {
  const struct {
    Origin origin;
    boost::system::error_code error;
  } cases[] = {
      {Origin::ends_tls, asio::error::eof},
      {Origin::drops, asio::ssl::error::stream_truncated},
  };
  for (const auto &each : cases) {
    TlsOrigin origin(each.origin);
    const Read read = read_from(origin, nothing);
    EXPECT_EQ(read.error, each.error) << read.error.message();
    EXPECT_EQ(read.bytes, "");
  }
}

TEST(TlsStream, ADeadlineEndsAWaitAndClosesTheConnection) {
  TlsOrigin origin(Origin::silent);
  const Read read = read_from(origin, [](TlsStream &stream) -> asio::awaitable<void> {
    stream.expires_after(100ms);
    co_return;
  });
  EXPECT_EQ(read.error, boost::beast::error::timeout) << read.error.message();
  EXPECT_FALSE(read.open);
}

// The deadline of a wait that has begun follows the stream's: set after the
// read began, it ends the read; lifted or moved later, it lets the read wait
// on.
TEST(TlsStream, AWaitFollowsTheDeadlineSetDuringIt) {
  {
    TlsOrigin origin(Origin::silent);
    const Read read = read_from(origin, [](TlsStream &stream) -> asio::awaitable<void> {
      asio::post(stream.get_executor(), [&stream] { stream.expires_after(100ms); });
      co_return;
    });
    EXPECT_EQ(read.error, boost::beast::error::timeout) << read.error.message();
  }
  {
    TlsOrigin origin(Origin::answers_late);
    const Read read = read_from(origin, [](TlsStream &stream) -> asio::awaitable<void> {
      stream.expires_after(300ms);
      asio::post(stream.get_executor(), [&stream] { stream.expires_never(); });
      co_return;
    });
    EXPECT_EQ(read.bytes, "late");
    EXPECT_EQ(read.error, asio::error::eof) << read.error.message();
  }
  {
    TlsOrigin origin(Origin::answers_late);
    const Read read = read_from(origin, [](TlsStream &stream) -> asio::awaitable<void> {
      stream.expires_after(100ms);
      asio::post(stream.get_executor(), [&stream] { stream.expires_after(10s); });
      co_return;
    });
    EXPECT_EQ(read.bytes, "late");
    EXPECT_EQ(read.error, asio::error::eof) << read.error.message();
  }
}

// Megabytes go out though the socket takes them in pieces, and arrive whole:
// written by the stream's own operation, or offered at once a record's worth
// at a time (one buffer, or two gathered), where a small send buffer leaves
// most pieces for an operation to finish.
TEST(TlsStream, WritesWhatTheSocketCannotTakeAtOnce) {
  std::string upload(kUpload, '\0');
  for (std::size_t i = 0; i < kUpload; ++i) upload[i] = static_cast<char>(i * 7 + i / 4096);
  const auto whole = [&upload](TlsStream &stream) -> asio::awaitable<void> {
    auto [ec, n] = co_await asio::async_write(stream, asio::buffer(upload), kTuple);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(n, kUpload);
  };
  // Pieces shorter than a record and longer than a round of records, each
  // whole or as a head and the rest (which the stream gathers).
  const auto offered_in_pieces = [&upload](TlsStream &stream) -> asio::awaitable<void> {
    stream.socket().set_option(asio::socket_base::send_buffer_size(4096));
    constexpr std::array kPieces{TlsStream::kRecordData - 100, TlsStream::kLongestRound + 7};
    std::size_t at = 0;
    for (std::size_t i = 0; at < kUpload; ++i) {
      const std::string_view piece = std::string_view(upload).substr(at, kPieces[i / 2 % 2]);
      at += piece.size();
      const std::size_t head = std::min<std::size_t>(300, piece.size());
      const std::array two{asio::buffer(piece.substr(0, head)), asio::buffer(piece.substr(head))};
      const auto ec = i % 2 == 0 ? co_await write_all(stream, asio::buffer(piece))
                                 : co_await write_all(stream, two);
      EXPECT_FALSE(ec) << ec.message();
      if (ec) break;
    }
  };
  for (const bool pieces : {false, true}) {
    SCOPED_TRACE(pieces ? "offered in pieces" : "the stream's own write");
    TlsOrigin origin(Origin::counts_upload);
    const Read read = pieces ? read_from(origin, offered_in_pieces) : read_from(origin, whole);
    EXPECT_EQ(read.bytes, std::to_string(ordered_digest(upload.data(), kUpload)));
  }
}

// Records that arrived together and were received at once wait for the
// reads after the one that opened the first of them, which the stream tells.
TEST(TlsStream, RecordsReceivedTogetherAreAtHandOneAfterAnother) {
  TlsOrigin origin(Origin::sends_two);
  const Read read = read_from(origin, [](TlsStream &stream) -> asio::awaitable<void> {
    // One record at a time, and both arrive before the first read.
    SSL_set_read_ahead(stream.native_handle(), 0);
    asio::steady_timer settle(stream.get_executor(), 100ms);
    co_await settle.async_wait(kTuple);
    char piece[64];
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(piece), kTuple);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(std::string(piece, n), "first");
    EXPECT_TRUE(stream.has_bytes_at_hand());
  });
  EXPECT_EQ(read.bytes, "second");
  EXPECT_EQ(read.error, asio::error::eof) << read.error.message();
}

// The pieces of an answer's body that wait in a queue are read one record at
// a time and end where a record ends: between pieces OpenSSL holds none of
// the origin's bytes (and so no record buffer), they wait in the socket. A
// piece that begins with the end of a record takes no part of the next.
// Pieces a client writes at once are filled from the records at hand.
TEST(TlsStream, QueuedBodyPiecesLeaveTheRestOfTheAnswerInTheSocket) {
  for (const std::size_t largest : {kQueuedBodyPiece, kWrittenBodyPiece}) {
    SCOPED_TRACE("pieces of " + std::to_string(largest));
    TlsOrigin origin(Origin::answers);
    struct Pieces {
      std::string body;
      std::size_t count = 0;
      std::size_t with_bytes_in_openssl = 0;
    };
    const Pieces pieces = test::run_coroutine([&]() -> asio::awaitable<Pieces> {
      Pieces pieces;
      const OriginConnector connector(Deadlines{}, {}, nullptr);
      const auto executor = co_await asio::this_coro::executor;
      auto connected = co_await connector.connect_tls(executor, *parse_origin_url(origin.url()));
      if (!connected.stream) {
        ADD_FAILURE() << connected.error;
        co_return pieces;
      }
      SSL *ssl = connected.stream->native_handle();
      auto connection = make_origin_connection(std::move(*connected.stream), "origin");
      // The whole answer arrives before the first read.
      asio::steady_timer settle(executor, 100ms);
      co_await settle.async_wait(kTuple);
      auto parser = std::make_unique<ResponseParser>();
      const auto head_error = co_await connection->read_header(*parser, largest);
      EXPECT_FALSE(head_error) << head_error.message();
      OriginBody body(
          std::move(connection), std::move(parser), largest, 5s, [](auto) {}, executor);
      for (;;) {
        BodyChunk chunk = co_await body.read();
        EXPECT_FALSE(chunk.error) << chunk.error.message();
        if (chunk.error || chunk.end) break;
        pieces.body += chunk.data;
        ++pieces.count;
        if (pieces.body.size() < kAnswerBodySize && SSL_has_pending(ssl) == 1) {
          ++pieces.with_bytes_in_openssl;
        }
      }
      co_return pieces;
    }());
    EXPECT_TRUE(pieces.body == kAnswerBody) << "received " << pieces.body.size() << " bytes";
    if (largest == kQueuedBodyPiece) {
      // Only after the first: the head was read ahead, with part of the
      // body's first full record.
      EXPECT_LE(pieces.with_bytes_in_openssl, 1u);
    } else {
      EXPECT_LE(pieces.count, 2u);
    }
  }
}

}  // namespace
}  // namespace vesk::transport
