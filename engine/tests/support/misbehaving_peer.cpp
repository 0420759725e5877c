#include "misbehaving_peer.h"

#include <sys/socket.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk::test {

namespace asio = boost::asio;
using asio::ip::tcp;

struct MisbehavingPeer::Impl {
  Options options;
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::unique_ptr<asio::ssl::context> tls;
  std::atomic<std::size_t> accepted{0};

  std::mutex mutex;
  std::condition_variable stopped_signal;
  bool stopped = false;
  std::vector<int> descriptors;  // of the open connections, for the stop
  std::vector<std::thread> connections;
  std::thread accept_thread;

  void wait_for_stop() {
    std::unique_lock lock(mutex);
    stopped_signal.wait(lock, [this] { return stopped; });
  }

  template <class Stream>
  void read_until_stop(Stream &stream) {
    char sink[4096];
    boost::system::error_code error;
    while (!error) stream.read_some(asio::buffer(sink), error);
  }

  template <class Stream>
  void misbehave(Stream &stream) {
    boost::system::error_code error;
    switch (options.behaviour) {
      case Misbehaviour::silent:
      case Misbehaviour::silent_after_tls:
        read_until_stop(stream);
        return;
      case Misbehaviour::stall_after_answer_start: {
        asio::streambuf head;
        asio::read_until(stream, head, "\r\n\r\n", error);
        if (error) return;
        asio::write(stream, asio::buffer(options.answer_start), error);
        wait_for_stop();
        return;
      }
      case Misbehaviour::endless_answer: {
        asio::streambuf head;
        asio::read_until(stream, head, "\r\n\r\n", error);
        if (!error) asio::write(stream, asio::buffer(options.answer_start), error);
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
        while (!error) asio::write(stream, asio::buffer(chunk), error);
        return;
      }
      case Misbehaviour::silent_after_websocket: {
        boost::beast::websocket::stream<Stream &> websocket(stream);
        websocket.accept(error);
        if (!error) wait_for_stop();
        return;
      }
    }
  }

  void serve(tcp::socket &socket) {
    if (!tls) {
      misbehave(socket);
      return;
    }
    asio::ssl::stream<tcp::socket &> stream(socket, *tls);
    boost::system::error_code error;
    stream.handshake(asio::ssl::stream_base::server, error);
    if (!error) misbehave(stream);
  }

  void accept_loop() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket = acceptor.accept(error);
      if (error) return;  // closed by the stop
      ++accepted;
      std::lock_guard lock(mutex);
      if (stopped) return;
      descriptors.push_back(socket.native_handle());
      // The socket stays open until the stop, so its descriptor is not reused
      // meanwhile by a socket that the stop must not touch.
      connections.emplace_back([this, socket = std::move(socket)]() mutable {
        serve(socket);
        wait_for_stop();
      });
    }
  }

  void stop() {
    std::vector<std::thread> running;
    {
      std::lock_guard lock(mutex);
      stopped = true;
      // Ends blocked reads and accepts; the sockets themselves close with
      // their threads.
      for (int descriptor : descriptors) ::shutdown(descriptor, SHUT_RDWR);
      ::shutdown(acceptor.native_handle(), SHUT_RDWR);
    }
    stopped_signal.notify_all();
    accept_thread.join();
    {
      std::lock_guard lock(mutex);
      running = std::move(connections);
    }
    for (auto &thread : running) thread.join();
  }
};

MisbehavingPeer::MisbehavingPeer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  const bool wants_tls = impl_->options.behaviour == Misbehaviour::silent_after_tls ||
                         !impl_->options.certificate.empty();
  if (wants_tls) {
    impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(impl_->options.certificate.string());
    impl_->tls->use_private_key_file(impl_->options.key.string(), asio::ssl::context::pem);
  }
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

MisbehavingPeer::~MisbehavingPeer() {
  impl_->stop();
}

std::uint16_t MisbehavingPeer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::size_t MisbehavingPeer::accepted() const {
  return impl_->accepted;
}

}  // namespace vesk::test
