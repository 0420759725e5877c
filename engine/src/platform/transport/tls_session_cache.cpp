#include "platform/transport/tls_session_cache.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace vesk::transport {
namespace {

constexpr std::size_t kMaxOrigins = 256;

struct SessionFree {
  void operator()(SSL_SESSION *session) const { SSL_SESSION_free(session); }
};
using Session = std::unique_ptr<SSL_SESSION, SessionFree>;

// The newest session of each origin.
class SessionCache {
 public:
  // The session kept for `origin`, with a reference of the caller's own.
  Session share(const std::string &origin) {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(origin);
    if (found == sessions_.end()) return nullptr;
    if (!SSL_SESSION_is_resumable(found->second.get())) {
      sessions_.erase(found);
      return nullptr;
    }
    SSL_SESSION_up_ref(found->second.get());
    return Session(found->second.get());
  }

  void keep(const std::string &origin, Session session) {
    std::lock_guard lock(mutex_);
    if (sessions_.size() >= kMaxOrigins && !sessions_.contains(origin)) {
      sessions_.erase(sessions_.begin());
    }
    sessions_[origin] = std::move(session);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;
};

void free_cache(void *, void *cache, CRYPTO_EX_DATA *, int, long, void *) {
  delete static_cast<SessionCache *>(cache);
}

void free_origin(void *, void *origin, CRYPTO_EX_DATA *, int, long, void *) {
  delete static_cast<std::string *>(origin);
}

// Where a context keeps its cache, and a connection the origin it belongs
// to; both are freed with their owner.
int cache_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, free_cache);
  return index;
}

int origin_index() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, free_origin);
  return index;
}

// OpenSSL hands over each session an origin issues (with TLS 1.3 after the
// handshake, as tickets). A copy is kept: OpenSSL marks the connection's own
// session spent when the connection ends without a close_notify, as pooled
// connections do.
int on_new_session(SSL *ssl, SSL_SESSION *session) {
  auto *cache =
      static_cast<SessionCache *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), cache_index()));
  const auto *origin = static_cast<const std::string *>(SSL_get_ex_data(ssl, origin_index()));
  if (cache == nullptr || origin == nullptr) return 0;
  if (Session copy{SSL_SESSION_dup(session)}) cache->keep(*origin, std::move(copy));
  return 0;
}

}  // namespace

void keep_client_sessions(SSL_CTX *context) {
  SSL_CTX_set_ex_data(context, cache_index(), new SessionCache);
  SSL_CTX_set_session_cache_mode(context,
                                 SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(context, on_new_session);
}

void resume_client_session(SSL *ssl, const std::string &origin) {
  auto *cache =
      static_cast<SessionCache *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), cache_index()));
  if (cache == nullptr) return;
  SSL_set_ex_data(ssl, origin_index(), new std::string(origin));
  if (const Session session = cache->share(origin)) SSL_set_session(ssl, session.get());
}

}  // namespace vesk::transport
