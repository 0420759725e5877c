#pragma once

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <vector>

namespace vesk::transport {

// The engine's own listening sockets: a request sent to one of them comes
// back to the engine and loops. Filled while the listeners are bound,
// before any request runs; read-only (and so thread-safe) from then on.
class OwnEndpoints {
 public:
  void add(const boost::asio::ip::tcp::endpoint &listening);

  // Whether connecting to `target` reaches one of the listeners: the same
  // port, and the listener's address, or any address of this machine for a
  // listener on all addresses.
  bool reaches(const boost::asio::ip::tcp::endpoint &target) const;

 private:
  std::vector<boost::asio::ip::tcp::endpoint> listening_;
  // This machine's addresses, read when a listener on all of them is added.
  std::vector<boost::asio::ip::address> local_addresses_;
};

}  // namespace vesk::transport
