#include "platform/transport/dns_lookup.h"

#include <ares.h>
#include <netinet/in.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Each DNS server gets this long per try, and two tries, within the
// caller's deadline.
constexpr int kTryMilliseconds = 2000;
constexpr int kTries = 2;
// "b": DNS only; the hosts file ("f") is what these names must get past.
char kDnsOnly[] = "b";

void initialise_library() {
  static std::once_flag once;
  std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

boost::system::error_code error_of(int status) {
  switch (status) {
    case ARES_ENOTFOUND:
    case ARES_ENODATA:
    case ARES_ENONAME:
      return asio::error::host_not_found;
    case ARES_ETIMEOUT:
    case ARES_ECANCELLED:
      return asio::error::timed_out;
    case ARES_ENOMEM:
      return asio::error::no_memory;
    default:
      return asio::error::host_not_found_try_again;
  }
}

// One lookup on one c-ares channel, driven by the event loop: c-ares says
// which sockets to watch (sock_state_cb), readiness and its timeouts call it
// back in. Watches use a duplicate of c-ares's descriptor, so its own close
// never pulls a descriptor out from under a pending wait.
class AresLookup : public std::enable_shared_from_this<AresLookup> {
 public:
  explicit AresLookup(asio::any_io_executor executor)
      : executor_(executor), timer_(executor), done_(executor) {}

  ~AresLookup() {
    forget_watches();
    if (channel_ != nullptr) ares_destroy(channel_);
  }

  bool open(const std::vector<std::string> &servers) {
    initialise_library();
    ares_options options{};
    options.sock_state_cb = &AresLookup::socket_state;
    options.sock_state_cb_data = this;
    options.timeout = kTryMilliseconds;
    options.tries = kTries;
    options.lookups = kDnsOnly;
    const int mask =
        ARES_OPT_SOCK_STATE_CB | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_LOOKUPS;
    if (ares_init_options(&channel_, &options, mask) != ARES_SUCCESS) return false;
    if (servers.empty()) return true;
    std::string csv;
    for (const auto &server : servers) csv += (csv.empty() ? "" : ",") + server;
    return ares_set_servers_ports_csv(channel_, csv.c_str()) == ARES_SUCCESS;
  }

  asio::awaitable<LookupResult> run(const std::string &host, const std::string &port,
                                    std::chrono::milliseconds deadline) {
    auto self = shared_from_this();
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ares_getaddrinfo(channel_, host.c_str(), port.c_str(), &hints, &AresLookup::answered, this);
    schedule_timeout();
    done_.expires_after(deadline);
    while (!result_) {
      auto [error] = co_await done_.async_wait(asio::as_tuple(asio::use_awaitable));
      if (!error && !result_) ares_cancel(channel_);  // answers with ARES_ECANCELLED
    }
    timer_.cancel();
    forget_watches();
    co_return std::move(*result_);
  }

 private:
  struct Watch {
    Watch(asio::any_io_executor executor, int descriptor, int copy)
        : duplicate(executor, copy), fd(descriptor) {}
    asio::posix::stream_descriptor duplicate;
    int fd;
    bool want_read = false;
    bool want_write = false;
    bool reading = false;
    bool writing = false;
  };

  static void socket_state(void *data, ares_socket_t fd, int readable, int writable) {
    static_cast<AresLookup *>(data)->update(fd, readable != 0, writable != 0);
  }

  static void answered(void *data, int status, int, ares_addrinfo *info) {
    auto *self = static_cast<AresLookup *>(data);
    LookupResult result;
    if (status != ARES_SUCCESS) {
      result.error = error_of(status);
    } else {
      for (auto *node = info->nodes; node != nullptr; node = node->ai_next) {
        tcp::endpoint endpoint;
        if (node->ai_addrlen > endpoint.capacity()) continue;
        std::memcpy(endpoint.data(), node->ai_addr, node->ai_addrlen);
        endpoint.resize(node->ai_addrlen);
        result.endpoints.push_back(endpoint);
      }
      if (result.endpoints.empty()) result.error = asio::error::host_not_found;
    }
    if (info != nullptr) ares_freeaddrinfo(info);
    if (!self->result_) self->result_ = std::move(result);
    self->done_.cancel();
  }

  void update(int fd, bool readable, bool writable) {
    if (!readable && !writable) {
      const auto found = watches_.find(fd);
      if (found != watches_.end()) {
        found->second->duplicate.close();
        watches_.erase(found);
      }
      return;
    }
    auto &watch = watches_[fd];
    if (!watch) {
      const int copy = ::dup(fd);
      if (copy < 0) {
        // Out of descriptors: this lookup cannot be watched, so it fails
        // now rather than at its deadline.
        watches_.erase(fd);
        if (!result_) result_ = LookupResult{{}, asio::error::no_descriptors};
        done_.cancel();
        return;
      }
      watch = std::make_shared<Watch>(executor_, fd, copy);
    }
    watch->want_read = readable;
    watch->want_write = writable;
    arm(watch);
  }

  void arm(const std::shared_ptr<Watch> &watch) {
    std::weak_ptr<AresLookup> weak = weak_from_this();
    if (watch->want_read && !watch->reading) {
      watch->reading = true;
      watch->duplicate.async_wait(asio::posix::descriptor_base::wait_read,
                                  [weak, watch](boost::system::error_code error) {
                                    watch->reading = false;
                                    auto self = weak.lock();
                                    if (!self || error || self->result_) return;
                                    ares_process_fd(self->channel_, watch->fd, ARES_SOCKET_BAD);
                                    self->after_processing(watch);
                                  });
    }
    if (watch->want_write && !watch->writing) {
      watch->writing = true;
      watch->duplicate.async_wait(asio::posix::descriptor_base::wait_write,
                                  [weak, watch](boost::system::error_code error) {
                                    watch->writing = false;
                                    auto self = weak.lock();
                                    if (!self || error || self->result_) return;
                                    ares_process_fd(self->channel_, ARES_SOCKET_BAD, watch->fd);
                                    self->after_processing(watch);
                                  });
    }
  }

  // c-ares may have closed the socket meanwhile (then the watch is gone
  // from the map) or still want it.
  void after_processing(const std::shared_ptr<Watch> &watch) {
    const auto found = watches_.find(watch->fd);
    if (found != watches_.end() && found->second == watch) arm(watch);
    schedule_timeout();
  }

  // A pending wait holds its watch, and would hold the event loop for as
  // long as the DNS server stays silent: closing the duplicate ends it.
  void forget_watches() {
    for (auto &[fd, watch] : watches_) watch->duplicate.close();
    watches_.clear();
  }

  void schedule_timeout() {
    if (result_) return;
    timeval next{};
    if (ares_timeout(channel_, nullptr, &next) == nullptr) return;
    timer_.expires_after(std::chrono::seconds(next.tv_sec) +
                         std::chrono::microseconds(next.tv_usec));
    std::weak_ptr<AresLookup> weak = weak_from_this();
    timer_.async_wait([weak](boost::system::error_code error) {
      auto self = weak.lock();
      if (!self || error || self->result_) return;
      ares_process_fd(self->channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
      self->schedule_timeout();
    });
  }

  asio::any_io_executor executor_;
  ares_channel channel_ = nullptr;
  std::map<int, std::shared_ptr<Watch>> watches_;
  asio::steady_timer timer_;
  asio::steady_timer done_;
  std::optional<LookupResult> result_;
};

}  // namespace

asio::awaitable<LookupResult> dns_lookup(asio::any_io_executor executor, std::string host,
                                         std::string port, const std::vector<std::string> &servers,
                                         std::chrono::milliseconds deadline) {
  auto lookup = std::make_shared<AresLookup>(executor);
  if (!lookup->open(servers)) co_return LookupResult{{}, asio::error::no_recovery};
  co_return co_await lookup->run(host, port, deadline);
}

}  // namespace vesk::transport
