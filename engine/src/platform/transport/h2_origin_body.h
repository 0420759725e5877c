#pragma once

#include <memory>

#include "platform/transport/body_source.h"
#include "platform/transport/h2_origin_stream.h"

namespace vesk::transport {

class H2OriginSession;

// The body of an origin's answer on an HTTP/2 stream, read as the browser
// side asks for it. The stream's flow-control window opens only by what was
// read, so a slow reader slows the origin instead of filling the proxy's
// memory. A body dropped before its end resets the stream.
class H2OriginBody final : public BodySource {
 public:
  H2OriginBody(std::shared_ptr<H2OriginSession> session, std::shared_ptr<H2OriginStream> stream);
  ~H2OriginBody() override;
  H2OriginBody(const H2OriginBody &) = delete;
  H2OriginBody &operator=(const H2OriginBody &) = delete;

  boost::asio::awaitable<BodyChunk> read() override;

 private:
  std::shared_ptr<H2OriginSession> session_;
  std::shared_ptr<H2OriginStream> stream_;
  bool end_ = false;
  boost::system::error_code error_;
};

}  // namespace vesk::transport
