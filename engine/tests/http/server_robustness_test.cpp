// Broken and hostile input on the plain port: each case is answered or cut
// off, and the server keeps serving the next client.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/transport/http_error.h"
#include "raw_client.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

const std::string kGoodRequest = "GET /ok HTTP/1.1\r\nHost: test\r\n\r\n";
constexpr std::size_t kBigBody = 64 * 1024 * 1024;

// Answers "/throw" by throwing, records how reading "/upload" bodies ended,
// and answers everything else with "ok".
class Recorder {
 public:
  http::Handler handler() {
    return [this](http::Request &request) { return answer(this, request); };
  }

  std::string upload_outcome() {
    auto outcome = upload_.get_future();
    if (outcome.wait_for(10s) != std::future_status::ready) return "no outcome";
    return outcome.get();
  }

 private:
  static boost::asio::awaitable<http::Response> answer(Recorder *self, http::Request &request) {
    if (request.path == "/throw") throw std::runtime_error("handler failure");
    if (request.path == "/big") co_return http::Response::text(200, std::string(kBigBody, 'b'));
    if (request.path == "/upload") {
      transport::WholeBody body = co_await transport::read_whole_body(*request.body);
      self->upload_.set_value(body.error ? body.error.message() : "complete");
    }
    co_return http::Response::text(200, "ok");
  }

  std::promise<std::string> upload_;
};

// Takes every descriptor this process may open but one: the soft limit is
// lowered to a little above the descriptors open now and the rest filled.
// Ends (limit restored, descriptors closed) with end() or its destruction.
class DescriptorShortage {
 public:
  DescriptorShortage() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = highest_open() + 32;
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
      taken_.push_back(fd);
    }
    ::close(taken_.back());
    taken_.pop_back();
  }
  ~DescriptorShortage() { end(); }
  DescriptorShortage(const DescriptorShortage &) = delete;
  DescriptorShortage &operator=(const DescriptorShortage &) = delete;

  void end() {
    for (int fd : taken_) ::close(fd);
    taken_.clear();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  static rlim_t highest_open() {
    int highest = 0;
    DIR *directory = ::opendir("/proc/self/fd");
    for (dirent *entry = ::readdir(directory); entry != nullptr; entry = ::readdir(directory)) {
      highest = std::max(highest, std::atoi(entry->d_name));
    }
    ::closedir(directory);
    return static_cast<rlim_t>(highest) + 1;
  }

  rlimit saved_{};
  std::vector<int> taken_;
};

http::ServerOptions strict_options() {
  http::ServerOptions options = quick_server_options();
  options.deadlines.tls_handshake = 300ms;
  options.deadlines.request_head = 300ms;
  options.deadlines.body_write = 300ms;
  options.deadlines.idle_keep_alive = 300ms;
  options.deadlines.body_read = 300ms;
  options.max_header_bytes = 8 * 1024;
  return options;
}

void expect_server_still_serves(std::uint16_t port) {
  RawClient next(port);
  ASSERT_TRUE(next.send(kGoodRequest));
  EXPECT_THAT(next.read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
}

struct BadInputCase {
  std::string name;
  std::string bytes;
  std::string answer_prefix;  // empty: the connection is closed without an answer
};

class ServerBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(ServerBadInput, IsRefusedAndTheNextClientIsServed) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  {
    RawClient client(server.plain_port());
    client.send(GetParam().bytes);
    // Closed by the server: by its own choice or by a deadline, never left
    // open until the client gives up.
    const auto answer = client.read_until_closed();
    ASSERT_TRUE(answer.has_value()) << "the server left the connection open";
    if (GetParam().answer_prefix.empty()) {
      EXPECT_EQ(*answer, "");
    } else {
      EXPECT_THAT(*answer, StartsWith(GetParam().answer_prefix));
    }
  }
  expect_server_still_serves(server.plain_port());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerBadInput,
    ::testing::Values(
        BadInputCase{"malformed_request_line", "GARBAGE\r\n\r\n", "HTTP/1.1 400 "},
        BadInputCase{"bad_version", "GET / HTTP/9.x\r\nHost: t\r\n\r\n", "HTTP/1.1 400 "},
        BadInputCase{"bad_content_length",
                     "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: many\r\n\r\n", "HTTP/1.1 400 "},
        BadInputCase{"length_and_chunked",
                     "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n",
                     "HTTP/1.1 400 "},
        BadInputCase{"huge_header",
                     "GET / HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n",
                     "HTTP/1.1 431 "},
        BadInputCase{"not_a_target", "GET nowhere HTTP/1.1\r\nHost: t\r\n\r\n", "HTTP/1.1 400 "},
        // The head never completes, or never starts: the request head
        // deadline ends the connection.
        BadInputCase{"slow_head", "GET / HTTP/1.1\r\nHost: t\r\nX-Slow: ", ""},
        BadInputCase{"silent_client", "", ""}),
    [](const auto &info) { return info.param.name; });

TEST(ServerRobustness, ClientVanishingMidBodyFailsTheBodyRead) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  {
    RawClient client(server.plain_port());
    client.send("POST /upload HTTP/1.1\r\nHost: t\r\nContent-Length: 100000\r\n\r\n" +
                std::string(1000, 'x'));
  }
  EXPECT_EQ(recorder.upload_outcome(),
            make_error_code(transport::http_error::client_gone).message());
  expect_server_still_serves(server.plain_port());
}

TEST(ServerRobustness, StalledBodyTimesOut) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  RawClient client(server.plain_port());
  client.send("POST /upload HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\nabc");
  EXPECT_EQ(recorder.upload_outcome(),
            make_error_code(transport::http_error::body_read_timeout).message());
  EXPECT_TRUE(client.closed_within(5s));
}

// A TLS handshake that never starts, or stops half-way, ends at the
// handshake deadline.
TEST(ServerRobustness, UnfinishedTlsHandshakeIsClosed) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  const std::string client_hello_start("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
  for (const std::string &sent : {std::string(), client_hello_start}) {
    RawClient client(server.tls_port());
    client.send(sent);
    EXPECT_TRUE(client.read_until_closed().has_value()) << "sent " << sent.size() << " bytes";
  }
  expect_server_still_serves(server.plain_port());
}

// A client that stops reading an answer is cut off at the write deadline
// instead of holding the connection and the answer for good.
TEST(ServerRobustness, ClientThatStopsReadingIsCutOff) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  RawClient client(server.plain_port());
  client.send("GET /big HTTP/1.1\r\nHost: t\r\n\r\n");
  std::this_thread::sleep_for(2s);  // several write deadlines without reading
  const auto answer = client.read_until_closed(20s);
  ASSERT_TRUE(answer.has_value()) << "the server left the connection open";
  EXPECT_LT(answer->size(), kBigBody);
  expect_server_still_serves(server.plain_port());
}

// A listener keeps at most its connection limit open: a further client
// waits in the listen queue, unserved, until one of the others goes.
TEST(ServerRobustness, ConnectionsBeyondTheLimitWaitTheirTurn) {
  Recorder recorder;
  http::ServerOptions options = strict_options();
  options.worker_threads = 1;
  options.max_connections_per_listener = 2;
  options.deadlines.request_head = 30s;
  options.deadlines.idle_keep_alive = 30s;
  TestServer server(recorder.handler(), options);
  RawClient first(server.plain_port());
  RawClient second(server.plain_port());
  for (RawClient *client : {&first, &second}) {
    client->send(kGoodRequest);
    EXPECT_THAT(client->read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
  }
  RawClient third(server.plain_port());  // taken by the kernel's listen queue
  third.send(kGoodRequest);
  EXPECT_EQ(third.read_answer(500ms), "") << "served beyond the limit";
  first.close();
  EXPECT_THAT(third.read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
}

// With every descriptor of the process taken, a new connection waits in the
// listen queue while accepting it fails; once descriptors are free again it
// is served: the listener never stopped.
TEST(ServerRobustness, ListenerOutlivesRunningOutOfDescriptors) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  // The server serves once first: its accept loop and a worker are running
  // before descriptors run short.
  expect_server_still_serves(server.plain_port());
  DescriptorShortage shortage;
  RawClient client(server.plain_port());  // the one descriptor left
  client.send(kGoodRequest);
  std::this_thread::sleep_for(300ms);  // accepting fails meanwhile, several times
  shortage.end();
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
  expect_server_still_serves(server.plain_port());
}

TEST(ServerRobustness, HandlerExceptionIsA500ForThatRequestOnly) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  RawClient client(server.plain_port());
  client.send("GET /throw HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 500 "));
  client.send(kGoodRequest);
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
}

TEST(ServerRobustness, PipelinedRequestsAreAnsweredInOrder) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  RawClient client(server.plain_port());
  client.send("GET /throw HTTP/1.1\r\nHost: t\r\n\r\n" + kGoodRequest);
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 500 "));
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 200 "));
}

TEST(ServerRobustness, IdleKeepAliveConnectionIsClosed) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  RawClient client(server.plain_port());
  client.send(kGoodRequest);
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(client.closed_within(5s));
}

struct FramingCase {
  std::string name;
  std::string request;
  std::string expected_head_part;
  std::string expected_body;
};

class ServerFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ServerFraming, SetsLengthForTheBodyActuallySent) {
  Recorder recorder;
  TestServer server(recorder.handler(), strict_options());
  RawClient client(server.plain_port());
  client.send(GetParam().request);
  const auto answer = client.read_until_closed(2s);
  ASSERT_TRUE(answer.has_value()) << "the server left the connection open";
  EXPECT_THAT(*answer, HasSubstr(GetParam().expected_head_part));
  const std::size_t head_end = answer->find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_EQ(answer->substr(head_end + 4), GetParam().expected_body);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerFraming,
    ::testing::Values(FramingCase{"get", "GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
                                  "Content-Length: 2\r\n", "ok"},
                      FramingCase{"head", "HEAD / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
                                  "Content-Length: 2\r\n", ""},
                      FramingCase{"http_1_0", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\n",
                                  "ok"}),
    [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vesk::test
