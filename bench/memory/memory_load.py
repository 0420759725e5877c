"""Peers for the memory benchmark of the web service.

  memory_load.py origin PORT
      A plain-HTTP origin on 127.0.0.1:PORT:
        /endless  200, chunked, an endless text body
        /bomb     200, text/html, gzip: 1 GiB of page once decompressed
  memory_load.py fetch PORT HOST PATH MEGABYTES PARALLEL
      PARALLEL clients each read up to MEGABYTES of HOST PATH from the plain
      port PORT, then close; prints what each received as JSON.
  memory_load.py idle-tls PORT COUNT HOLD_SECONDS
      Opens COUNT TLS connections to PORT (handshakes complete), keeps them
      open HOLD_SECONDS, then closes them all.
  memory_load.py drip-tls PORT COUNT HOLD_SECONDS
      Opens COUNT connections to PORT and sends each the first bytes of a TLS
      ClientHello, keeps them HOLD_SECONDS, then closes them.
"""
import json
import resource
import socket
import ssl
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = b"x" * 65536
BOMB_PAGE_BYTES = 1 << 30


def make_bomb():
    """A gzip stream of a 1 GiB HTML page (about 1 MiB compressed)."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    parts = [compressor.compress(b"<html><body>")]
    block = b" " * (1 << 20)
    for _ in range(BOMB_PAGE_BYTES >> 20):
        parts.append(compressor.compress(block))
    parts.append(compressor.compress(b"</body></html>"))
    parts.append(compressor.flush())
    return b"".join(parts)


def origin(port):
    bomb = make_bomb()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.path.startswith("/bomb"):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(bomb)))
                self.end_headers()
                self.wfile.write(bomb)
                return
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            frame = b"%x\r\n" % len(CHUNK) + CHUNK + b"\r\n"
            try:
                while True:
                    self.wfile.write(frame)
            except OSError:
                pass
            self.close_connection = True

    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    print("ready", flush=True)
    server.serve_forever()


def fetch_one(port, host, path, limit, results, index):
    received = 0
    status = ""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=600) as s:
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode())
            while received < limit:
                data = s.recv(1 << 20)
                if not data:
                    break
                if not status:
                    status = data.split(b"\r\n", 1)[0].decode(errors="replace")
                received += len(data)
    except OSError as error:
        status = status or f"error: {error}"
    results[index] = {"status": status, "bytes": received}


def fetch(port, host, path, megabytes, parallel):
    results = [None] * parallel
    threads = [threading.Thread(target=fetch_one,
                                args=(port, host, path, megabytes << 20, results, i))
               for i in range(parallel)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print(json.dumps(results))


def raise_descriptor_limit(count):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = min(hard, max(soft, count + 100))
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))


def idle_tls(port, count, hold):
    raise_descriptor_limit(count)
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    context.set_alpn_protocols(["h2", "http/1.1"])
    connections = []
    for _ in range(count):
        raw = socket.create_connection(("127.0.0.1", port), timeout=30)
        connections.append(context.wrap_socket(raw, server_hostname="localhost"))
    print(f"open {len(connections)}", flush=True)
    time.sleep(hold)
    for connection in connections:
        connection.close()


def drip_tls(port, count, hold):
    raise_descriptor_limit(count)
    # A TLS record header and the start of a ClientHello, never finished.
    start = bytes([0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xFC, 0x03, 0x03])
    connections = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=30)
        s.sendall(start)
        connections.append(s)
    print(f"open {len(connections)}", flush=True)
    time.sleep(hold)
    for s in connections:
        s.close()


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "origin":
        origin(int(args[0]))
    elif command == "fetch":
        fetch(int(args[0]), args[1], args[2], int(args[3]), int(args[4]))
    elif command == "idle-tls":
        idle_tls(int(args[0]), int(args[1]), float(args[2]))
    elif command == "drip-tls":
        drip_tls(int(args[0]), int(args[1]), float(args[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
