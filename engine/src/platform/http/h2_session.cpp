#include "platform/http/h2_session.h"

#include "platform/http/dispatch.h"
#include "platform/http/request_target.h"
#include "platform/http/response_framing.h"
#include "platform/transport/h2_server_connection.h"
#include "platform/transport/h2_server_stream.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;

transport::H2ServerSettings settings_of(const ServerOptions &options) {
  transport::H2ServerSettings settings;
  settings.deadlines = options.deadlines;
  settings.max_concurrent_streams = options.max_concurrent_streams;
  settings.max_header_bytes = options.max_header_bytes;
  return settings;
}

asio::awaitable<void> send(transport::H2ServerStream &stream, Response response,
                           bool head_request) {
  const bool send_body = frame_response(response, head_request, true);
  if (send_body && response.streamed_body) {
    co_await stream.respond_streaming(response.status, response.headers,
                                      std::move(response.streamed_body));
    co_return;
  }
  stream.respond(response.status, response.headers, std::move(response.body), send_body);
}

}  // namespace

H2Session::H2Session(Worker &worker, transport::TlsStream stream, asio::ip::tcp::endpoint peer)
    : worker_(worker) {
  Worker *owner = &worker;
  connection_ = std::make_shared<transport::H2ServerConnection>(
      std::move(stream), peer, settings_of(worker.options()),
      [owner, peer](std::shared_ptr<transport::H2ServerStream> stream) {
        return serve(owner, std::move(stream), peer);
      });
}

asio::awaitable<void> H2Session::run() {
  SessionRegistration registration(worker_, *this);
  co_await connection_->run();
}

void H2Session::shutdown_gracefully() {
  connection_->shutdown_gracefully();
}

void H2Session::close() {
  connection_->close();
}

asio::awaitable<void> H2Session::serve(Worker *worker,
                                       std::shared_ptr<transport::H2ServerStream> stream,
                                       asio::ip::tcp::endpoint peer) {
  Request request;
  request.method = stream->method;
  request.scheme = stream->scheme;
  request.target = stream->path;
  request.headers = std::move(stream->headers);
  request.version = transport::HttpVersion::http_2;
  request.peer = peer;
  if (request.target.empty() && request.method == "CONNECT") request.target = stream->authority;
  if (stream->head_too_large) {
    co_await send(*stream, Response::text(431, "Request Header Fields Too Large"), false);
    co_return;
  }
  if (!parse_request_target(request)) {
    co_await send(*stream, Response::text(400, "Bad Request"), false);
    co_return;
  }
  request.authority = stream->authority;
  request.body = stream->body;
  request.client_gone = &stream->closed_flag();
  Response response = co_await dispatch(worker->handler(), request);
  co_await send(*stream, std::move(response), request.method == "HEAD");
}

}  // namespace vesk::http
