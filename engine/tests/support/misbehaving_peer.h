#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vesk::test {

// What a MisbehavingPeer does with each connection it accepts. None of them
// ever closes a connection by itself; the peer closes them all when it goes
// away.
enum class Misbehaviour {
  // Reads whatever comes and never sends a byte.
  silent,
  // Completes the TLS handshake, then reads and never sends a byte.
  silent_after_tls,
  // Reads one request head, sends `answer_start`, then sends nothing more.
  stall_after_answer_start,
  // Accepts a WebSocket, then neither reads nor sends (pings go unanswered).
  silent_after_websocket,
  // Reads one request head, sends `answer_start` (a head that announces a
  // chunked body), then 64 KiB chunks for as long as the client takes them.
  endless_answer,
};

// A server on 127.0.0.1 (port chosen by the system) that misbehaves toward
// its clients as told, standing in for a broken origin or client. One thread
// per connection.
class MisbehavingPeer {
 public:
  struct Options {
    Misbehaviour behaviour = Misbehaviour::silent;
    // The certificate and key for TLS (silent_after_tls always, the others
    // when both are set).
    std::filesystem::path certificate;
    std::filesystem::path key;
    // What stall_after_answer_start and endless_answer send first.
    std::string answer_start;
  };

  explicit MisbehavingPeer(Options options);
  ~MisbehavingPeer();
  MisbehavingPeer(const MisbehavingPeer &) = delete;
  MisbehavingPeer &operator=(const MisbehavingPeer &) = delete;

  std::uint16_t port() const;
  // How many connections were accepted so far.
  std::size_t accepted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::test
