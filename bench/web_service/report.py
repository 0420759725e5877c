"""Prints the comparison table: the engine against nginx with its access log
off and on, CPU time per request and p99 latency, with ratios."""
import sys

rows = {}
for line in open(sys.argv[1]):
    row, name, requests, rps, p50, p99, cpu_us = line.rstrip("\n").split("\t")
    rows.setdefault(row, {})[name] = {
        "rps": float(rps), "p99": float(p99), "cpu": int(cpu_us) / max(int(requests), 1)}
engine_rss, nginx_rss = int(sys.argv[2]), int(sys.argv[3])

print("| row | engine req/s | nginx req/s (log off / on) | engine CPU/req | nginx CPU/req "
      "(log off / on) | CPU ratio (off / on) | engine p99 ms | nginx p99 ms (off / on) "
      "| p99 ratio (off / on) |")
print("|---|---|---|---|---|---|---|---|---|")
for row, by_name in rows.items():
    e, n, l = by_name["engine"], by_name["nginx"], by_name["nginx-log"]
    print(f"| {row} | {e['rps']:.0f} | {n['rps']:.0f} / {l['rps']:.0f} "
          f"| {e['cpu']:.1f} us | {n['cpu']:.1f} / {l['cpu']:.1f} us "
          f"| {e['cpu'] / n['cpu']:.2f}x / {e['cpu'] / l['cpu']:.2f}x "
          f"| {e['p99']:.2f} | {n['p99']:.2f} / {l['p99']:.2f} "
          f"| {e['p99'] / n['p99']:.2f}x / {e['p99'] / l['p99']:.2f}x |")
print(f"\npeak RSS: engine {engine_rss / 1024:.1f} MiB, nginx proxy (master and worker) "
      f"{nginx_rss / 1024:.1f} MiB, ratio {engine_rss / max(nginx_rss, 1):.2f}x")
