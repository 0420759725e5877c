"""Prints the comparison table: engine and nginx side by side, with ratios."""
import sys

rows = {}
for line in open(sys.argv[1]):
    protocol, size, name, rps, p50, p99 = line.split()
    rows.setdefault((protocol, size), {})[name] = (float(rps), float(p50), float(p99))
engine_rss, nginx_rss = int(sys.argv[2]), int(sys.argv[3])

print("| protocol | body | engine req/s | nginx req/s | req/s ratio | engine p50/p99 ms "
      "| nginx p50/p99 ms | p99 ratio |")
print("|---|---|---|---|---|---|---|---|")
for (protocol, size), by_name in rows.items():
    e, n = by_name["engine"], by_name["nginx"]
    print(f"| {'HTTP/1.1' if protocol == 'h1' else 'HTTP/2'} | {size} | {e[0]:.0f} | {n[0]:.0f} "
          f"| {e[0] / n[0]:.2f}x | {e[1]:.2f} / {e[2]:.2f} | {n[1]:.2f} / {n[2]:.2f} "
          f"| {e[2] / n[2]:.2f}x |")
print(f"\npeak RSS: engine {engine_rss / 1024:.1f} MiB, nginx (all processes) "
      f"{nginx_rss / 1024:.1f} MiB, ratio {engine_rss / max(nginx_rss, 1):.2f}x")
