# Shared by the web-service scripts (sourced after ../common.sh, with
# $upstream_scheme set): the site, the certificates, the upstream nginx and
# the configuration of the nginx under test, and start_engine.
chmod 755 "$work"  # nginx workers run as an unprivileged user

# Content and certificates.
mkdir -p "$work/www" "$work/certs"
# Base64 of 768 and 76800 random bytes: exactly 1 KiB and 100 KiB of text.
# (Cutting a longer text with head could end the script through SIGPIPE.)
head -c 768 /dev/urandom | base64 -w0 >"$work/www/1k"
head -c 76800 /dev/urandom | base64 -w0 >"$work/www/100k"
# An HTML page of about 51 KiB that gzip brings to about 14 KiB: repeated
# markup around random words. The upstream serves it precompressed.
python3 - "$work/www/page.html" <<'PY'
import random, sys
random.seed(7)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(3, 9)))
         for _ in range(1200)]
parts = ["<!DOCTYPE html><html><head><title>Store</title></head><body>"]
while sum(map(len, parts)) < 52000:
    parts.append('<div class="item"><a href="/app/%d">%s</a><p>%s</p></div>\n' % (
        random.randint(1, 99999), " ".join(random.sample(words, 3)),
        " ".join(random.sample(words, 8))))
parts.append("</body></html>\n")
open(sys.argv[1], "w").write("".join(parts)[:52224])
PY
gzip -9 -k "$work/www/page.html"
chmod -R a+rX "$work/www"
"$engine" ca "$work/certs" >/dev/null
# One certificate for the proxies' listeners and the upstream; a name for the
# upstream (an address in a certificate is a DNS name to the engine's
# `server-cert`, which a client checking an address does not accept).
"$engine" server-cert "$work/certs" 127.0.0.1 localhost >/dev/null

upstream_port=$(free_port)
upstream_listen="127.0.0.1:$upstream_port"
upstream_url="http://127.0.0.1:$upstream_port/"
if [[ $upstream_scheme == https ]]; then
  upstream_listen+=" ssl"
  upstream_url="https://localhost:$upstream_port/"
fi
cat >"$work/upstream.conf" <<CONF
worker_processes 1;
pid $work/upstream.pid;
error_log $work/upstream-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  types { text/html html; text/plain 1k 100k; }
  server {
    listen $upstream_listen;
    ssl_certificate $work/certs/server_crt.crt;
    ssl_certificate_key $work/certs/server.key;
    root $work/www;
    gzip_static on;
  }
}
CONF

# The proxy under test: one worker, an upstream keep-alive pool, and the same
# server twice, with the access log off and on.
proxy_block() {  # http-port https-port access-log
  cat <<CONF
  server {
    listen 127.0.0.1:$1;
    listen 127.0.0.1:$2 ssl http2;
    access_log $3;
    ssl_certificate $work/certs/server_crt.crt;
    ssl_certificate_key $work/certs/server.key;
    location / {
      proxy_pass $upstream_scheme://origin;
      proxy_ssl_trusted_certificate $work/certs/root_crt.crt;
      proxy_ssl_verify on;
      proxy_ssl_name localhost;
      proxy_ssl_session_reuse on;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host 127.0.0.1;
      proxy_buffering on;
    }
  }
CONF
}
nginx_http=$(free_port) nginx_https=$(free_port)
logging_http=$(free_port) logging_https=$(free_port)
{
  cat <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  # nginx closes a connection after 1000 requests by default, and h2load
  # does not open a new one: that would cap nginx's HTTP/2 figures.
  keepalive_requests 1000000;
  upstream origin { server 127.0.0.1:$upstream_port; keepalive 64; }
CONF
  proxy_block "$nginx_http" "$nginx_https" off
  proxy_block "$logging_http" "$logging_https" "$work/access.log"
  echo "}"
} >"$work/nginx.conf"

# start_engine [COMMAND-PREFIX...]: starts the web service in front of the
# upstream (under the prefix, valgrind for example) and sets engine_pid,
# engine_http and engine_https. The engine finds its trusted roots through
# OpenSSL's default paths.
start_engine() {
  SSL_CERT_FILE="$work/certs/root_crt.crt" "$@" "$engine" serve --dynamic \
    --cert "$work/certs/server_crt.crt" --key "$work/certs/server.key" \
    --proxy "127.0.0.1=$upstream_url" >"$work/engine.out" 2>&1 &
  pids+=($!)
  engine_pid=$!
  local started
  for _ in $(seq 600); do grep -q 'Server started:' "$work/engine.out" && break; sleep 0.1; done
  started=$(grep -o 'Server started:[0-9]*,[0-9]*' "$work/engine.out" | head -1)
  [[ -n "$started" ]] || { cat "$work/engine.out"; echo "the engine did not start" >&2; exit 1; }
  engine_http=${started#Server started:}; engine_http=${engine_http%,*}
  engine_https=${started##*,}
}
