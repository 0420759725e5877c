#include "echo_handler.h"

#include <cctype>
#include <string>

namespace vesk::test {
namespace {

std::string lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

boost::asio::awaitable<http::Response> echo(http::Request &request) {
  if (request.path == "/big") co_return http::Response::text(200, big_answer_body());
  std::size_t size = 0;
  std::size_t chunks = 0;
  std::uint64_t hash = checksum("");
  std::string body_state = "complete";
  for (;;) {
    transport::BodyChunk chunk = co_await request.body->read();
    if (chunk.error) {
      body_state = "error " + chunk.error.message();
      break;
    }
    if (chunk.end) break;
    size += chunk.data.size();
    ++chunks;
    hash = checksum(chunk.data, hash);
  }
  std::string text;
  text += "method=" + request.method + "\n";
  text += "target=" + request.target + "\n";
  text += "scheme=" + request.scheme + "\n";
  text += "authority=" + request.authority + "\n";
  text += "path=" + request.path + "\n";
  text += "query=" + request.query.value_or("<none>") + "\n";
  text += std::string("version=") + transport::version_text(request.version) + "\n";
  for (const transport::HeaderField &field : request.headers) {
    const std::string name = lower(field.name);
    if (name.starts_with("x-") || name == "host") text += name + "=" + field.value + "\n";
  }
  text += "body=" + body_state + "\n";
  text += "body_size=" + std::to_string(size) + "\n";
  text += "body_chunks=" + std::to_string(chunks) + "\n";
  text += "body_checksum=" + std::to_string(hash) + "\n";
  http::Response response = http::Response::text(200, text);
  response.headers.add("Set-Cookie", "first=1");
  response.headers.add("X-Between", "cookies");
  response.headers.add("Set-Cookie", "second=2");
  // Connection-level fields that the server must not pass on as they are
  // (an HTTP/2 client rejects an answer that carries them).
  response.headers.add("Connection", "keep-alive");
  response.headers.add("Keep-Alive", "timeout=5");
  response.headers.add("Transfer-Encoding", "chunked");
  response.headers.add("Upgrade", "h2c");
  co_return response;
}

}  // namespace

std::string big_answer_body() {
  std::string body(5 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

http::Handler echo_handler() {
  return [](http::Request &request) { return echo(request); };
}

std::uint64_t checksum(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace vesk::test
