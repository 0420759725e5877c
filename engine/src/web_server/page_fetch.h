#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <string>

#include "platform/transport/headers.h"
#include "platform/transport/origin_client.h"

namespace vesk::web_server {

// A page fetched whole for the /proxy route, or why it could not be.
struct FetchedPage {
  unsigned status = 0;
  transport::Headers headers;
  std::string body;
  std::string error;  // empty when the page came
};

// GETs `url`, following redirects (301, 302, 303, 307, 308) up to
// kMaxRedirects times, and reads the final answer's body whole; a body
// larger than `limit` bytes fails.
inline constexpr int kMaxRedirects = 10;
boost::asio::awaitable<FetchedPage> fetch_page(const transport::OriginClient &client,
                                               std::string url, std::size_t limit);

}  // namespace vesk::web_server
