#pragma once

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/transport/drain_mark.h"
#include "platform/transport/socket_deadlines.h"

namespace vesk::transport {

// What an operation does next after one OpenSSL call.
struct TlsStep {
  boost::system::error_code error;
  // Wait for the socket this way, then call again (when not `done`).
  boost::asio::socket_base::wait_type wait = boost::asio::socket_base::wait_read;
  bool done = true;
};

// A TLS connection, toward a browser or an origin, on which OpenSSL reads and
// writes the socket itself. Asio's TLS stream passes every byte through two
// buffers of its own and a BIO pair, about 70 KiB held for the connection's
// whole life; here a connection holds OpenSSL's record buffers only while
// bytes wait in them (or, if it keeps them while warm, while it is warm),
// and received bytes are decrypted straight from the socket's read.
//
// A read that has to wait for the socket waits in a receive of Asio's into a
// small inbox of the connection, which OpenSSL then reads first: Asio
// receives it as soon as the bytes arrive, where a wait for readiness would
// cost a call to re-arm the socket each time, and a read that emptied the
// socket is not followed by one that finds it empty.
//
// It is an Asio stream (async_read_some, async_write_some) and its own lowest
// layer: socket(), and a deadline like beast::tcp_stream's, which ends an
// operation still waiting for the socket with beast::error::timeout and
// closes the connection. One read and one write may be in flight at once.
class TlsStream {
 public:
  using executor_type = boost::asio::any_io_executor;
  using Clock = std::chrono::steady_clock;

  // Takes over the connected socket; the handshake comes next.
  TlsStream(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context &context);

  executor_type get_executor() const noexcept;
  SSL *native_handle() const noexcept;
  boost::asio::ip::tcp::socket &socket() noexcept;
  const boost::asio::ip::tcp::socket &socket() const noexcept;

  // Closes the connection at once; operations in flight end.
  void close();

  // Keeps OpenSSL's record buffers between records instead of freeing them
  // whenever they are empty, while the connection is warm: among the
  // thread's kWarmConnections that last began to wait for bytes after
  // holding none. The one that falls out of those lets them go (about
  // 33 KiB). For a server's connections, which serve request after request:
  // freeing and making the buffers again cost each request two large
  // allocations.
  void keep_buffers_while_warm();
  static constexpr std::size_t kWarmConnections = 32;

  // Has every receive trust the drained mark the one before it left, sent
  // or not since (see DrainMark). For the connections a server accepts: on
  // an origin's, a reset right behind an answer's first bytes would go
  // unseen until the body's deadline.
  void trust_drained_marks();

  // Deadline of every operation from now on, also of one waiting now.
  void expires_after(Clock::duration timeout);
  void expires_never();

  // Writes `data` if the socket takes it without waiting: done when it
  // did. Otherwise OpenSSL has taken the first `written` bytes, and an
  // async_write_some of the rest (at the same address) sends them after
  // the records still unsent. Not while another write is in flight.
  TlsStep write_now(std::string_view data, std::size_t &written);

  // Whether bytes have arrived that no read has taken: records OpenSSL
  // holds, bytes in the inbox, or bytes in the socket. At most one system
  // call.
  bool has_bytes_at_hand() const;

  template <class Token>
  auto async_handshake(boost::asio::ssl::stream_base::handshake_type side, Token &&token);
  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers &buffers, Token &&token);
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers &buffers, Token &&token);
  // Sends the close_notify alert and waits for the peer's (not when
  // SSL_RECEIVED_SHUTDOWN is set on the connection first).
  template <class Token>
  auto async_shutdown(Token &&token);

  // The most application data one TLS record carries.
  static constexpr std::size_t kRecordData = 16 * 1024;
  // How many bytes of records a write sends in one system call, at most
  // (and a record more: the write's last).
  static constexpr std::size_t kGatheredRecords = 64 * 1024;
  // The most data one such system call carries: a round's records and the
  // write's last record along with them.
  static constexpr std::size_t kLongestRound = kGatheredRecords + kRecordData;
  // What a read that waited for the socket receives at most; more is read
  // on from the socket straight into OpenSSL's buffer.
  static constexpr std::size_t kInbox = 4 * 1024;
  // An operation's deadline is that of its direction.
  using Direction = StreamDirection;
  class State;

 private:
  template <Direction Way, bool CarriesBytes, class Attempt>
  class Operation;

  std::shared_ptr<State> state_;
};

class TlsStream::State : public std::enable_shared_from_this<TlsStream::State> {
 public:
  State(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context &context);
  ~State();
  State(const State &) = delete;
  State &operator=(const State &) = delete;

  // Before an OpenSSL call whose outcome step_after reads: what the
  // thread's error queue and the last socket error hold is not about it.
  void begin_call();
  // Reads the outcome of an OpenSSL call that returned `result`.
  TlsStep step_after(int result);
  // Sends the gathered records; done when none is left.
  TlsStep send_unsent();
  // Hands OpenSSL `data` from `written` on (and moves `written` on), and
  // sends the records, up to kGatheredRecords in one system call; done once
  // the socket has taken them all. Called again with the same `data` after
  // a wait, it goes on where it stopped.
  TlsStep write_records(const char *data, std::size_t size, std::size_t &written);
  // Waits for the socket under the deadline, then calls `handler` with the
  // wait's error; a read's wait receives into the inbox and adds the bytes
  // it received.
  template <class Handler>
  void wait(Direction way, boost::asio::socket_base::wait_type type, Handler &&handler);
  // The error a finished wait ends the operation with, if any.
  boost::system::error_code end_wait(Direction way, boost::system::error_code ec) {
    return deadlines_.end_wait(way, ec);
  }
  // Takes the outcome of a read's receive into the inbox; the error the
  // wait ended with.
  boost::system::error_code received(boost::system::error_code ec, std::size_t bytes);
  // Moves up to `length` bytes of the inbox to `data`; how many.
  std::size_t take_from_inbox(char *data, std::size_t length);
  bool inbox_holds_bytes() const { return inbox_from_ < inbox_to_; }
  // Whether a read can only wait for the socket: an established connection
  // whose socket is drained, with nothing in the inbox or in OpenSSL. A
  // read then waits at once; asking OpenSSL first, which would only say
  // so, took and gave back its record buffer.
  bool must_wait_to_read() const;
  void set_deadline(Clock::time_point deadline) { deadlines_.set(deadline); }
  // Counts a read's wait as the connection's turn to be warm (see
  // keep_buffers_while_warm); the thread's coldest warm one cools.
  void warm_up();
  // Lets OpenSSL's record buffers go, if no bytes wait in them.
  void cool();

  boost::asio::ip::tcp::socket socket;
  SSL *ssl = nullptr;
  // The errno of the socket call that failed last (OpenSSL keeps none).
  int socket_error = 0;
  // While set, the records OpenSSL writes are gathered in `unsent` instead
  // of sent one by one: a system call for each 16 KiB record cost more than
  // copying them. `unsent_from` is where what the socket has not taken yet
  // begins.
  bool gathering = false;
  std::string unsent;
  std::size_t unsent_from = 0;
  // The last read of the socket took less than it asked for: the socket is
  // empty as far as this connection knows, and OpenSSL is told to wait
  // rather than read it again.
  bool drained = false;
  // The peer's end of the stream came with a receive into the inbox.
  bool peer_ended = false;
  // A receive into the inbox is under way: the socket's next bytes are its.
  bool receiving = false;
  // Every receive into the inbox goes through it, and every system call
  // that would have failed on a reset confirms it (see DrainMark).
  DrainMark drain_mark;
  // The connection keeps its buffers while warm, and is warm now.
  bool keeps_buffers_while_warm = false;
  bool warm = false;

 private:
  SocketDeadlines<State> deadlines_;
  std::unique_ptr<char[]> inbox_;
  std::size_t inbox_from_ = 0;
  std::size_t inbox_to_ = 0;
};

// One OpenSSL call, repeated after each wait for the socket until it is done
// (each attempt begins its call: a read that only waits makes none).
// Never completes inside the call that starts it.
template <TlsStream::Direction Way, bool CarriesBytes, class Attempt>
class TlsStream::Operation {
 public:
  Operation(std::shared_ptr<State> state, Attempt attempt)
      : state_(std::move(state)), attempt_(std::move(attempt)) {}

  // After a read's wait, which received into the inbox.
  template <class Self>
  void operator()(Self &self, boost::system::error_code ec, std::size_t received) {
    (*this)(self, state_->received(ec, received));
  }

  template <class Self>
  void operator()(Self &self, boost::system::error_code ec = {}) {
    switch (phase_) {
      case Phase::posted:
        return finish(self, result_, bytes_);
      case Phase::waiting:
        if (auto failure = state_->end_wait(Way, ec)) return finish(self, failure, 0);
        break;
      case Phase::started:
        break;
    }
    std::size_t bytes = 0;
    const TlsStep step = attempt_(*state_, bytes);
    if (!step.done) {
      phase_ = Phase::waiting;
      state_->wait(Way, step.wait, std::move(self));
      return;
    }
    if (phase_ == Phase::started) {
      // Done at once: the handler runs later, as after any wait.
      phase_ = Phase::posted;
      result_ = step.error;
      bytes_ = bytes;
      boost::asio::post(std::move(self));
      return;
    }
    finish(self, step.error, bytes);
  }

 private:
  enum class Phase { started, waiting, posted };

  template <class Self>
  void finish(Self &self, boost::system::error_code ec, std::size_t bytes) {
    if constexpr (CarriesBytes) {
      self.complete(ec, bytes);
    } else {
      self.complete(ec);
    }
  }

  std::shared_ptr<State> state_;
  Attempt attempt_;
  Phase phase_ = Phase::started;
  boost::system::error_code result_;
  std::size_t bytes_ = 0;
};

template <class Handler>
void TlsStream::State::wait(Direction way, boost::asio::socket_base::wait_type type,
                            Handler &&handler) {
  deadlines_.begin_wait(way);
  if (type == boost::asio::socket_base::wait_read) {
    if (inbox_holds_bytes()) {
      // OpenSSL has not read all the inbox holds yet.
      boost::asio::post(socket.get_executor(),
                        boost::beast::bind_front_handler(std::forward<Handler>(handler),
                                                         boost::system::error_code{}));
      return;
    }
    if (way == Direction::read) {
      if (keeps_buffers_while_warm && !warm) warm_up();
      // Only a read receives into the inbox: one read is in flight at most.
      if (!inbox_) inbox_ = std::make_unique_for_overwrite<char[]>(kInbox);
      receiving = true;
      drain_mark.async_receive(socket, boost::asio::buffer(inbox_.get(), kInbox),
                               std::forward<Handler>(handler));
      return;
    }
    // Whatever arrives before this wait ends is for OpenSSL to read.
    drained = false;
  }
  socket.async_wait(type, std::forward<Handler>(handler));
}

template <class Token>
auto TlsStream::async_handshake(boost::asio::ssl::stream_base::handshake_type side, Token &&token) {
  if (side == boost::asio::ssl::stream_base::client) {
    SSL_set_connect_state(state_->ssl);
  } else {
    SSL_set_accept_state(state_->ssl);
  }
  auto attempt = [](State &state, std::size_t &) {
    state.begin_call();
    return state.step_after(SSL_do_handshake(state.ssl));
  };
  return boost::asio::async_compose<Token, void(boost::system::error_code)>(
      Operation<Direction::write, false, decltype(attempt)>(state_, attempt), token,
      state_->socket);
}

template <class MutableBuffers, class Token>
auto TlsStream::async_read_some(const MutableBuffers &buffers, Token &&token) {
  auto attempt = [first = first_buffer(buffers)](State &state, std::size_t &bytes) {
    if (first.size() == 0) return TlsStep{};
    if (state.must_wait_to_read()) return TlsStep{{}, boost::asio::socket_base::wait_read, false};
    state.begin_call();
    return state.step_after(SSL_read_ex(state.ssl, first.data(), first.size(), &bytes));
  };
  return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
      Operation<Direction::read, true, decltype(attempt)>(state_, attempt), token, state_->socket);
}

template <class ConstBuffers, class Token>
auto TlsStream::async_write_some(const ConstBuffers &buffers, Token &&token) {
  boost::asio::const_buffer first;
  auto it = boost::asio::buffer_sequence_begin(buffers);
  const auto end = boost::asio::buffer_sequence_end(buffers);
  for (; first.size() == 0 && it != end; ++it) first = *it;
  // A short buffer goes out with what follows it in one record (a head with
  // its body): a record of its own would be a packet of its own. What
  // follows is taken up to one system call's worth of records, so that a
  // head and its body's first piece leave together.
  std::string gathered;
  if (first.size() < kRecordData && it != end) {
    gathered.assign(static_cast<const char *>(first.data()), first.size());
    for (; gathered.size() < kLongestRound && it != end; ++it) {
      const boost::asio::const_buffer next = *it;
      gathered.append(static_cast<const char *>(next.data()),
                      std::min(next.size(), kLongestRound - gathered.size()));
    }
  }
  // All of it, one record after another, up to kGatheredRecords at a time
  // in one system call: an operation for each record would cost a handler
  // each. The records wait for the socket inside the operation, so it ends
  // only once the socket has taken them all.
  auto attempt = [first, gathered = std::move(gathered), written = std::size_t{0}](
                     State &state, std::size_t &bytes) mutable {
    state.begin_call();
    const char *data = gathered.empty() ? static_cast<const char *>(first.data()) : gathered.data();
    const std::size_t size = gathered.empty() ? first.size() : gathered.size();
    const TlsStep step = state.write_records(data, size, written);
    if (step.done && !step.error) bytes = written;
    return step;
  };
  return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
      Operation<Direction::write, true, decltype(attempt)>(state_, std::move(attempt)), token,
      state_->socket);
}

template <class Token>
auto TlsStream::async_shutdown(Token &&token) {
  auto attempt = [](State &state, std::size_t &) {
    state.begin_call();
    if (TlsStep step = state.send_unsent(); !step.done || step.error) return step;
    const int result = SSL_shutdown(state.ssl);
    // 0: ours went out; the second call reads the peer's.
    return state.step_after(result == 0 ? SSL_shutdown(state.ssl) : result);
  };
  return boost::asio::async_compose<Token, void(boost::system::error_code)>(
      Operation<Direction::write, false, decltype(attempt)>(state_, attempt), token,
      state_->socket);
}

// What a WebSocket stream on this stream needs: how to close it at once, and
// how to end it when the WebSocket closes.
void beast_close_socket(TlsStream &stream);
template <class Handler>
void async_teardown(boost::beast::role_type, TlsStream &stream, Handler &&handler) {
  stream.async_shutdown(std::forward<Handler>(handler));
}

}  // namespace vesk::transport
