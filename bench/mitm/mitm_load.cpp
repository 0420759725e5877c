// A load client for intercepting proxies, and the origin it loads.
//
//   mitm_load load     PROXY_PORT|0 ORIGIN_AUTHORITY PATH CONNECTIONS SECONDS
//   mitm_load download PROXY_PORT|0 ORIGIN_AUTHORITY PATH CONNECTIONS SECONDS
//   mitm_load certs    PROXY_PORT COUNT
//   mitm_load origin   PORT CERT|- KEY|- BODY_BYTES
//
// "load": every connection opens a CONNECT tunnel through the proxy (or, with
// port 0, goes straight to the origin), shakes hands with TLS once and then
// sends GET requests one after another on that keep-alive connection, until
// SECONDS are over. Prints one line of JSON: requests, requests/s, p50/p99
// latency in microseconds, failures.
// "download": the same connections, but the answers are large and only
// counted (read piece by piece into one buffer). Prints one line of JSON:
// bytes, MB/s, this process's CPU time in ms, failures.
// "certs": times CONNECT + TLS handshakes to COUNT host names the proxy has
// not seen in this run: h0.bench.test, h1.bench.test, ... (its per-host
// certificate is made during the handshake).
// "origin": a keep-alive origin on 127.0.0.1:PORT answering every request
// with BODY_BYTES bytes (or, for the path "/N", N bytes), over TLS with CERT
// and KEY, or plain HTTP with "-"; runs until killed.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

asio::ip::tcp::socket open_socket(asio::io_context &io, unsigned short port,
                                  const std::string &tunnel_authority) {
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  socket.set_option(asio::ip::tcp::no_delay(true));
  if (tunnel_authority.empty()) return socket;
  const std::string connect =
      "CONNECT " + tunnel_authority + " HTTP/1.1\r\nHost: " + tunnel_authority + "\r\n\r\n";
  asio::write(socket, asio::buffer(connect));
  asio::streambuf answer;
  asio::read_until(socket, answer, "\r\n\r\n");
  return socket;
}

std::string host_of(const std::string &authority) {
  return authority.substr(0, authority.rfind(':'));
}

long percentile(std::vector<long> &values, double p) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return values[index];
}

long micros_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

int load(unsigned short proxy_port, const std::string &origin, const std::string &path,
         int connections, int seconds) {
  ssl::context context(ssl::context::tls_client);
  context.set_verify_mode(ssl::verify_none);
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  const auto origin_port =
      static_cast<unsigned short>(std::stoi(origin.substr(origin.rfind(':') + 1)));
  std::mutex mutex;
  std::vector<long> latencies;
  std::atomic<long> failures{0};
  std::vector<std::thread> workers;
  for (int c = 0; c < connections; ++c) {
    workers.emplace_back([&] {
      // One blocking keep-alive connection per thread, one request in flight.
      try {
        asio::io_context io;
        ssl::stream<asio::ip::tcp::socket> stream(proxy_port == 0
                                                      ? open_socket(io, origin_port, "")
                                                      : open_socket(io, proxy_port, origin),
                                                  context);
        SSL_set_tlsext_host_name(stream.native_handle(), host_of(origin).c_str());
        stream.handshake(ssl::stream_base::client);
        http::request<http::empty_body> request(http::verb::get, path, 11);
        request.set(http::field::host, origin);
        boost::beast::flat_buffer buffer;
        std::vector<long> mine;
        while (Clock::now() < deadline) {
          const auto start = Clock::now();
          http::write(stream, request);
          http::response<http::string_body> response;
          http::read(stream, buffer, response);
          if (response.result_int() != 200) {
            ++failures;
            break;
          }
          mine.push_back(micros_since(start));
        }
        std::lock_guard lock(mutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      } catch (const std::exception &) {
        ++failures;
      }
    });
  }
  for (auto &worker : workers) worker.join();
  const long count = static_cast<long>(latencies.size());
  std::printf(
      "{\"requests\": %ld, \"rps\": %.1f, \"p50_us\": %ld, \"p99_us\": %ld, \"failures\": %ld}\n",
      count, static_cast<double>(count) / seconds, percentile(latencies, 0.50),
      percentile(latencies, 0.99), failures.load());
  return 0;
}

long cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) { return t.tv_sec * 1000L + t.tv_usec / 1000; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int download(unsigned short proxy_port, const std::string &origin, const std::string &path,
             int connections, int seconds) {
  ssl::context context(ssl::context::tls_client);
  context.set_verify_mode(ssl::verify_none);
  const long cpu_before = cpu_ms();
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(seconds);
  const auto origin_port =
      static_cast<unsigned short>(std::stoi(origin.substr(origin.rfind(':') + 1)));
  std::atomic<long long> bytes{0};
  std::atomic<long> failures{0};
  std::vector<std::thread> workers;
  for (int c = 0; c < connections; ++c) {
    workers.emplace_back([&] {
      try {
        asio::io_context io;
        ssl::stream<asio::ip::tcp::socket> stream(proxy_port == 0
                                                      ? open_socket(io, origin_port, "")
                                                      : open_socket(io, proxy_port, origin),
                                                  context);
        SSL_set_tlsext_host_name(stream.native_handle(), host_of(origin).c_str());
        stream.handshake(ssl::stream_base::client);
        http::request<http::empty_body> request(http::verb::get, path, 11);
        request.set(http::field::host, origin);
        boost::beast::flat_buffer buffer;
        std::vector<char> piece(256 * 1024);
        while (Clock::now() < deadline) {
          http::write(stream, request);
          http::response_parser<http::buffer_body> parser;
          parser.body_limit(boost::none);
          http::read_header(stream, buffer, parser);
          if (parser.get().result_int() != 200) {
            ++failures;
            break;
          }
          while (!parser.is_done()) {
            parser.get().body().data = piece.data();
            parser.get().body().size = piece.size();
            boost::system::error_code ec;
            http::read(stream, buffer, parser, ec);
            if (ec && ec != http::error::need_buffer) throw boost::system::system_error(ec);
            bytes += static_cast<long long>(piece.size() - parser.get().body().size);
          }
        }
      } catch (const std::exception &) {
        ++failures;
      }
    });
  }
  for (auto &worker : workers) worker.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("{\"bytes\": %lld, \"mb_per_s\": %.1f, \"cpu_ms\": %ld, \"failures\": %ld}\n",
              bytes.load(), static_cast<double>(bytes.load()) / 1e6 / elapsed,
              cpu_ms() - cpu_before, failures.load());
  return 0;
}

int certs(unsigned short proxy_port, int count) {
  ssl::context context(ssl::context::tls_client);
  context.set_verify_mode(ssl::verify_none);
  asio::io_context io;
  std::vector<long> times;
  for (int i = 0; i < count; ++i) {
    const std::string host = "h" + std::to_string(i) + ".bench.test";
    const auto start = Clock::now();
    ssl::stream<asio::ip::tcp::socket> stream(open_socket(io, proxy_port, host + ":443"), context);
    SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
    stream.handshake(ssl::stream_base::client);
    times.push_back(micros_since(start));
  }
  std::printf("{\"handshakes\": %d, \"p50_us\": %ld, \"p99_us\": %ld}\n", count,
              percentile(times, 0.50), percentile(times, 0.99));
  return 0;
}

std::string answer_of_size(std::size_t size) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(size) + "\r\n\r\n" + std::string(size, 'x');
}

// The size a path "/N" asks for, or `fallback`.
std::size_t size_of_path(std::string_view target, std::size_t fallback) {
  std::size_t size = 0;
  const char *first = target.data() + 1;
  const char *last = target.data() + target.size();
  if (target.size() < 2 || target[0] != '/') return fallback;
  const auto [end, error] = std::from_chars(first, last, size);
  return error == std::errc() && end == last ? size : fallback;
}

// Answers every request on `stream` (head and body) until the client goes
// away: `answer` unless the path names another size.
template <class Stream>
void serve_answers(Stream &stream, const std::string &answer, std::size_t size) {
  boost::beast::flat_buffer buffer;
  std::string sized;
  std::size_t sized_for = size;
  for (;;) {
    http::request<http::string_body> request;
    http::read(stream, buffer, request);
    const std::size_t wanted = size_of_path(request.target(), size);
    if (wanted == size) {
      asio::write(stream, asio::buffer(answer));
      continue;
    }
    if (wanted != sized_for) {
      sized = answer_of_size(wanted);
      sized_for = wanted;
    }
    asio::write(stream, asio::buffer(sized));
  }
}

int origin(unsigned short port, const std::string &certificate, const std::string &key,
           std::size_t size) {
  const bool tls = certificate != "-";
  ssl::context context(ssl::context::tls_server);
  if (tls) {
    context.use_certificate_chain_file(certificate);
    context.use_private_key_file(key, ssl::context::pem);
  }
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), port});
  const std::string answer = answer_of_size(size);
  for (;;) {
    asio::ip::tcp::socket socket(io);
    acceptor.accept(socket);
    std::thread([&context, &answer, size, tls, socket = std::move(socket)]() mutable {
      try {
        socket.set_option(asio::ip::tcp::no_delay(true));
        if (!tls) {
          serve_answers(socket, answer, size);
          return;
        }
        ssl::stream<asio::ip::tcp::socket> stream(std::move(socket), context);
        stream.handshake(ssl::stream_base::server);
        serve_answers(stream, answer, size);
      } catch (const std::exception &) {
        // The client went away.
      }
    }).detach();
  }
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 6 && args[0] == "load") {
      return load(static_cast<unsigned short>(std::stoi(args[1])), args[2], args[3],
                  std::stoi(args[4]), std::stoi(args[5]));
    }
    if (args.size() == 6 && args[0] == "download") {
      return download(static_cast<unsigned short>(std::stoi(args[1])), args[2], args[3],
                      std::stoi(args[4]), std::stoi(args[5]));
    }
    if (args.size() == 3 && args[0] == "certs") {
      return certs(static_cast<unsigned short>(std::stoi(args[1])), std::stoi(args[2]));
    }
    if (args.size() == 5 && args[0] == "origin") {
      return origin(static_cast<unsigned short>(std::stoi(args[1])), args[2], args[3],
                    std::stoul(args[4]));
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "mitm_load: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: mitm_load load PROXY_PORT|0 AUTHORITY PATH CONNECTIONS SECONDS\n"
               "       mitm_load download PROXY_PORT|0 AUTHORITY PATH CONNECTIONS SECONDS\n"
               "       mitm_load certs PROXY_PORT COUNT\n"
               "       mitm_load origin PORT CERT|- KEY|- BODY_BYTES\n");
  return 2;
}
