#include "platform/transport/tls_stream.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/transport/coarse_clock.h"
#include "platform/transport/warm_ring.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
using State = TlsStream::State;

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a
// connection the peer has closed; this one sends without signals and
// never blocks.
int socket_read(BIO *bio, char *data, std::size_t length, std::size_t *read) {
  auto *state = static_cast<State *>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (state->inbox_holds_bytes()) {
    *read = state->take_from_inbox(data, length);
    return 1;
  }
  if (state->peer_ended) {
    BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return 0;
  }
  if (state->drained || state->receiving) {
    BIO_set_retry_read(bio);
    return 0;
  }
  const ssize_t received = ::recv(state->socket.native_handle(), data, length, MSG_DONTWAIT);
  if (received >= 0 || errno != EINTR) state->drain_mark.confirm();
  if (received > 0) {
    *read = static_cast<std::size_t>(received);
    state->drained = *read < length;
    return 1;
  }
  if (received == 0) {
    BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
  } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    state->drained = errno != EINTR;
    BIO_set_retry_read(bio);
  } else {
    state->socket_error = errno;
  }
  return 0;
}

int socket_write(BIO *bio, const char *data, std::size_t length, std::size_t *written) {
  auto *state = static_cast<State *>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  // Records of a write are gathered and sent together; a record made
  // meanwhile (one a read answers with) queues behind those not yet sent.
  if (state->gathering || !state->unsent.empty()) {
    state->unsent.append(data, length);
    *written = length;
    return 1;
  }
  const ssize_t sent =
      ::send(state->socket.native_handle(), data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent > 0) state->drain_mark.confirm();
  if (sent >= 0) {
    *written = static_cast<std::size_t>(sent);
    return 1;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    BIO_set_retry_write(bio);
  } else {
    state->socket_error = errno;
  }
  return 0;
}

long socket_control(BIO *bio, int command, long, void *) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

BIO_METHOD *socket_method() {
  static BIO_METHOD *const method = [] {
    BIO_METHOD *made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tls socket");
    if (made == nullptr || BIO_meth_set_read_ex(made, socket_read) != 1 ||
        BIO_meth_set_write_ex(made, socket_write) != 1 ||
        BIO_meth_set_ctrl(made, socket_control) != 1) {
      throw std::runtime_error("cannot set up the socket I/O of TLS connections");
    }
    return made;
  }();
  return method;
}

// Whether one more record goes into a gathering round that holds `gathered`
// bytes of records, with `left` bytes of the write still to go: up to
// kGatheredRecords, and the write's last record along with them, so that a
// head and a 64 KiB piece leave in one system call, not two.
bool gathers_more(std::size_t gathered, std::size_t left) {
  return gathered < TlsStream::kGatheredRecords || left <= TlsStream::kRecordData;
}

// Room for the records of one gathering round (see gathers_more) of a write
// with `data` bytes to go: the data it takes and what each record adds
// (header, tag, padding), so that the records are not moved again as they
// come.
std::size_t gathered_room(std::size_t data) {
  constexpr std::size_t kRecordExpansion = 256;
  const std::size_t taken = data <= TlsStream::kLongestRound ? data : TlsStream::kGatheredRecords;
  const std::size_t records = (taken + TlsStream::kRecordData - 1) / TlsStream::kRecordData;
  return taken + records * kRecordExpansion;
}

}  // namespace

State::State(asio::ip::tcp::socket connected, asio::ssl::context &context)
    : socket(std::move(connected)), deadlines_(*this, socket.get_executor()) {
  drain_mark.count_bytes_left(socket.native_handle());
  ssl = SSL_new(context.native_handle());
  BIO *bio = ssl == nullptr ? nullptr : BIO_new(socket_method());
  if (bio == nullptr) {
    const boost::system::error_code ec(static_cast<int>(ERR_get_error()),
                                       asio::error::get_ssl_category());
    SSL_free(ssl);
    throw boost::system::system_error(ec, "cannot make a TLS connection");
  }
  BIO_set_data(bio, this);
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl, bio, bio);
  // Partial writes let a write hand over what the socket took; buffers are
  // released whenever no bytes wait in them; a read takes all the socket
  // holds (up to a record buffer), not one record header at a time.
  SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                        SSL_MODE_RELEASE_BUFFERS);
  SSL_set_read_ahead(ssl, 1);
}

State::~State() {
  SSL_free(ssl);
}

void State::begin_call() {
  // SSL_get_error reads the thread's error queue, mostly empty: looking
  // costs less than clearing all of it.
  if (ERR_peek_error() != 0) ERR_clear_error();
  socket_error = 0;
}

TlsStep State::step_after(int result) {
  if (result > 0) return {};
  using boost::system::error_code;
  switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return {{}, asio::socket_base::wait_read, false};
    case SSL_ERROR_WANT_WRITE:
      return {{}, asio::socket_base::wait_write, false};
    case SSL_ERROR_ZERO_RETURN:
      return {asio::error::eof};
    case SSL_ERROR_SYSCALL:
      if (socket_error != 0) return {error_code(socket_error, boost::system::system_category())};
      return {asio::ssl::error::stream_truncated};
    case SSL_ERROR_SSL: {
      const unsigned long failure = ERR_get_error();
      ERR_clear_error();
      // The peer closed the connection without ending TLS.
      if (ERR_GET_REASON(failure) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        return {asio::ssl::error::stream_truncated};
      }
      return {error_code(static_cast<int>(failure), asio::error::get_ssl_category())};
    }
    default:
      return {asio::ssl::error::unspecified_system_error};
  }
}

TlsStep State::send_unsent() {
  while (unsent_from < unsent.size()) {
    const ssize_t sent = ::send(socket.native_handle(), unsent.data() + unsent_from,
                                unsent.size() - unsent_from, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) {
      if (sent > 0) drain_mark.confirm();
      unsent_from += static_cast<std::size_t>(sent);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      return {{}, asio::socket_base::wait_write, false};
    } else {
      return {boost::system::error_code(errno, boost::system::system_category())};
    }
  }
  // A connection holds no room for its records between writes.
  std::string().swap(unsent);
  unsent_from = 0;
  return {};
}

TlsStep State::write_records(const char *data, std::size_t size, std::size_t &written) {
  for (;;) {
    if (TlsStep step = send_unsent(); !step.done || step.error) return step;
    if (written == size) return {};
    // A last record goes out on its own, as a short write's one record.
    gathering = size - written > TlsStream::kRecordData;
    if (gathering) unsent.reserve(gathered_room(size - written));
    int result = 1;
    while (written < size && gathers_more(unsent.size(), size - written)) {
      std::size_t sent = 0;
      result = SSL_write_ex(ssl, data + written, size - written, &sent);
      if (result <= 0) break;
      written += sent;
    }
    gathering = false;
    if (result <= 0) return step_after(result);
  }
}

boost::system::error_code State::received(boost::system::error_code ec, std::size_t bytes) {
  receiving = false;
  inbox_from_ = 0;
  inbox_to_ = bytes;
  drained = bytes < kInbox;
  if (ec == asio::error::eof) {
    // OpenSSL learns of it once it has read what came before.
    peer_ended = true;
    return {};
  }
  return ec;
}

void State::warm_up() {
  // The thread's warm connections (see TlsStream::keep_buffers_while_warm).
  thread_local WarmRing<State, TlsStream::kWarmConnections> warm_ones;
  if (const auto coldest = warm_ones.enter(weak_from_this())) coldest->cool();
  warm = true;
}

void State::cool() {
  warm = false;
  // Refused, and nothing freed, while bytes wait in them.
  (void)SSL_free_buffers(ssl);
}

bool State::must_wait_to_read() const {
  return drained && !receiving && !peer_ended && !inbox_holds_bytes() &&
         SSL_is_init_finished(ssl) && SSL_get_shutdown(ssl) == 0 && SSL_has_pending(ssl) == 0;
}

std::size_t State::take_from_inbox(char *data, std::size_t length) {
  const std::size_t taken = std::min(length, inbox_to_ - inbox_from_);
  std::memcpy(data, inbox_.get() + inbox_from_, taken);
  inbox_from_ += taken;
  return taken;
}

TlsStream::TlsStream(asio::ip::tcp::socket socket, asio::ssl::context &context)
    : state_(std::make_shared<State>(std::move(socket), context)) {}

TlsStream::executor_type TlsStream::get_executor() const noexcept {
  return state_->socket.get_executor();
}

SSL *TlsStream::native_handle() const noexcept {
  return state_->ssl;
}

asio::ip::tcp::socket &TlsStream::socket() noexcept {
  return state_->socket;
}

const asio::ip::tcp::socket &TlsStream::socket() const noexcept {
  return state_->socket;
}

void TlsStream::keep_buffers_while_warm() {
  SSL_clear_mode(state_->ssl, SSL_MODE_RELEASE_BUFFERS);
  state_->keeps_buffers_while_warm = true;
}

void TlsStream::trust_drained_marks() {
  state_->drain_mark.trust_always();
}

void TlsStream::expires_after(Clock::duration timeout) {
  state_->set_deadline(coarse_now() + timeout);
}

void TlsStream::close() {
  boost::system::error_code ignored;
  state_->socket.close(ignored);
}

void TlsStream::expires_never() {
  state_->set_deadline(Clock::time_point::max());
}

TlsStep TlsStream::write_now(std::string_view data, std::size_t &written) {
  state_->begin_call();
  return state_->write_records(data.data(), data.size(), written);
}

bool TlsStream::has_bytes_at_hand() const {
  if (SSL_has_pending(state_->ssl) == 1 || state_->inbox_holds_bytes()) return true;
  boost::system::error_code ec;
  return state_->socket.available(ec) > 0 && !ec;
}

void beast_close_socket(TlsStream &stream) {
  stream.close();
}

}  // namespace vesk::transport
