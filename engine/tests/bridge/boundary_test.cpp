// Drives libvesk_engine.so through vesk_engine.h only, as the interface does.
// Each test runs in a process of its own (gtest_discover_tests), so each
// starts with an engine that has no core and no subscriber.
#include "vesk_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "port_recorder.h"
#include "test_certificates.h"

namespace vesk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class BoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder().install(); }

  static PortRecorder &recorder() { return PortRecorder::instance(); }

  Reply reply_of(int64_t port) {
    auto reply = recorder().next_reply(port);
    EXPECT_TRUE(reply.has_value()) << "no reply on port " << port;
    return reply.value_or(Reply{false, "NO_REPLY", ""});
  }

  int64_t subscribe() {
    const int64_t port = recorder().new_port();
    wire_create_log_stream(port);
    // The subscription is made on a worker; a call queued after it and
    // answered proves it is in place.
    settle();
    return port;
  }

  // Waits until the calls queued so far have been taken by the workers (they
  // are taken in order): one cheap call per worker, each answered.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      const int64_t port = recorder().new_port();
      wire_stop_mitm_server(port);
      reply_of(port);
    }
  }

  static wire_list_proxy_domain_info *no_domains() { return new_list_proxy_domain_info_0(0); }
  static wire_list_script_entity *no_scripts() { return new_list_script_entity_0(0); }
};

TEST_F(BoundaryTest, CoreOperationsBeforeInitialisation) {
  const int64_t events = subscribe();

  const int64_t run = recorder().new_port();
  wire_run_server(run, no_domains(), wire_text("c.crt"), wire_text("c.key"), true,
                  wire_text("port"), no_scripts());
  const Reply run_reply = reply_of(run);
  EXPECT_EQ(run_reply.code, "RESULT_ERROR");
  EXPECT_EQ(run_reply.message, "VESK Core not initialized");
  auto event = recorder().next_event(events);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, 88);
  EXPECT_EQ(event->message, "run server");

  for (auto call : {wire_stop_server, wire_stop_mitm_server}) {
    const int64_t port = recorder().new_port();
    call(port);
    EXPECT_EQ(reply_of(port).code, "PANIC_ERROR");
  }

  const int64_t mitm = recorder().new_port();
  wire_run_mitm_server(mitm, wire_text("127.0.0.1:80"), no_domains(), wire_text("/ca.crt"),
                       wire_text("/ca.key"), wire_text("/port"));
  EXPECT_EQ(reply_of(mitm).code, "PANIC_ERROR");
  event = recorder().next_event(events);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, 88);
  EXPECT_EQ(event->message, "run mitm server: 127.0.0.1:80,ca path:/ca.crt,key:/ca.key");

  // The engine is still usable.
  const int64_t init = recorder().new_port();
  wire_init_sdk(init);
  EXPECT_TRUE(reply_of(init).ok);
  const int64_t stop = recorder().new_port();
  wire_stop_mitm_server(stop);
  EXPECT_TRUE(reply_of(stop).ok);
}

TEST_F(BoundaryTest, EventsReachOnlyTheLatestSubscriber) {
  // Before any subscription the event is dropped.
  const int64_t early = recorder().new_port();
  wire_run_server(early, no_domains(), wire_text(""), wire_text(""), true, wire_text(""),
                  no_scripts());
  reply_of(early);

  const int64_t first = subscribe();
  const int64_t second = subscribe();
  const int64_t mitm = recorder().new_port();
  wire_run_mitm_server(mitm, wire_text("\xE5\x8A\xA0\xE9\x80\x9F\xFF"), no_domains(),
                       wire_text("a"), wire_text("b"), wire_text("c"));
  reply_of(mitm);

  const auto event = recorder().next_event(second);
  ASSERT_TRUE(event);
  // Multi-byte text arrives unchanged; the invalid byte arrives repaired.
  EXPECT_EQ(event->message,
            "run mitm server: \xE5\x8A\xA0\xE9\x80\x9F\xEF\xBF\xBD,ca path:a,key:b");
  EXPECT_EQ(recorder().pending(first), 0u);
  EXPECT_EQ(recorder().pending(second), 0u);
}

TEST_F(BoundaryTest, StreamCallNeverRepliesSuccess) {
  const int64_t stream = subscribe();
  EXPECT_FALSE(recorder().next(stream, 100ms).has_value());
}

TEST_F(BoundaryTest, ReinitialisationLogsInOrderAndReplacesTheCore) {
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    const int64_t port = recorder().new_port();
    wire_init_sdk(port);
    EXPECT_TRUE(reply_of(port).ok);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(log.find("Initializing VESK Core"), std::string::npos)
      << "the first notice comes before the logger exists";
  const auto reinitializing = log.find("VESK Core already initialized, reinitializing!!!\xEF\xBC\x81");
  const auto logger_error = log.find("Error initializing logger: ");
  const auto reinitialized = log.find("VESK Core reinitialized");
  const auto dropped = log.find("VESKCore drop");
  ASSERT_NE(reinitializing, std::string::npos) << log;
  ASSERT_NE(logger_error, std::string::npos) << log;
  ASSERT_NE(reinitialized, std::string::npos) << log;
  ASSERT_NE(dropped, std::string::npos) << log;
  EXPECT_LT(reinitializing, reinitialized);
  EXPECT_LT(reinitialized, logger_error);
  EXPECT_LT(logger_error, dropped);
}

TEST_F(BoundaryTest, AllocatorsGiveZeroedRecordsOrNullForNegativeLengths) {
  auto *list = new_list_script_entity_0(3);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->len, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->ptr[i].script_path, nullptr);
  EXPECT_EQ(new_StringList_0(0)->ptr, nullptr);
  EXPECT_EQ(new_uint_8_list_0(-1), nullptr);
  EXPECT_EQ(new_list_proxy_domain_info_0(-1), nullptr);
  free_WireSyncReturn(nullptr);
}

TEST_F(BoundaryTest, ReinitialisationStopsTheRunningWebServiceFirst) {
  const fs::path dir = fs::temp_directory_path() / ("vesk-reinit-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto certificates = vesk::test::make_test_certificates(dir);
  const int64_t events = subscribe();
  const int64_t init = recorder().new_port();
  wire_init_sdk(init);
  ASSERT_TRUE(reply_of(init).ok);

  const int64_t run = recorder().new_port();
  wire_run_server(run, no_domains(), wire_text(certificates.leaf_cert.string()),
                  wire_text(certificates.leaf_key.string()), true,
                  wire_text((dir / "port").string()), no_scripts());
  std::optional<Event> started;
  while ((started = recorder().next_event(events)) && started->kind != 1) {
  }
  ASSERT_TRUE(started);
  EXPECT_EQ(started->message.rfind("Server started:", 0), 0u) << started->message;

  const int64_t again = recorder().new_port();
  wire_init_sdk(again);
  // The new core is stored only once the stopped service has returned; its
  // reply is posted right after, on its own port.
  EXPECT_TRUE(reply_of(again).ok);
  EXPECT_TRUE(reply_of(run).ok);
  const auto stop = recorder().next_event(events);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "Server stop");
  fs::remove_all(dir);
}

class CertificateCallsTest : public BoundaryTest {
 protected:
  void SetUp() override {
    BoundaryTest::SetUp();
    dir_ = fs::temp_directory_path() / ("vesk-boundary-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char *name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(CertificateCallsTest, WorkBeforeInitialisationAndMapFailuresToCodes) {
  const int64_t ca = recorder().new_port();
  wire_generate_ca_file(ca, wire_text(path("root_crt.crt")), wire_text(path("root.key")));
  EXPECT_TRUE(reply_of(ca).ok);

  const int64_t server = recorder().new_port();
  wire_generate_server_file(server, wire_text(path("server_crt.crt")), wire_text(path("server.key")),
                            wire_texts({"steamcommunity.com"}), wire_text(path("root_crt.crt")),
                            wire_text(path("root.key")));
  EXPECT_TRUE(reply_of(server).ok);
  EXPECT_TRUE(fs::exists(path("server_crt.crt")));

  // An unwritable target is an ordinary error; an unusable CA is unexpected.
  const int64_t unwritable = recorder().new_port();
  wire_generate_ca_file(unwritable, wire_text(path("missing/dir/root.crt")),
                        wire_text(path("missing/dir/root.key")));
  const Reply io_error = reply_of(unwritable);
  EXPECT_EQ(io_error.code, "RESULT_ERROR");
  EXPECT_NE(io_error.message.find("No such file or directory"), std::string::npos)
      << io_error.message;

  const int64_t no_ca = recorder().new_port();
  wire_generate_server_file(no_ca, wire_text(path("s.crt")), wire_text(path("s.key")),
                            wire_texts({}), wire_text(path("root_crt.crt")),
                            wire_text(path("absent.key")));
  EXPECT_EQ(reply_of(no_ca).code, "PANIC_ERROR");
  EXPECT_FALSE(fs::exists(path("s.crt")));
}

}  // namespace
}  // namespace vesk::testing
