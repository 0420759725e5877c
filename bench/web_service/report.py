"""Prints the comparison table: the engine against nginx with its access log
off and on, CPU time per request and p99 latency, with ratios. Each figure is
the median of a row's rounds, each peak RSS the highest; the rounds follow."""
import statistics
import sys

rounds = {}
for line in open(sys.argv[1]):
    row, round_, name, requests, rps, p50, p99, cpu_us, peak_kib = line.rstrip("\n").split("\t")
    rounds.setdefault(row, {}).setdefault(name, []).append({
        "round": int(round_), "rps": float(rps), "p99": float(p99),
        "cpu": int(cpu_us) / max(int(requests), 1), "rss": int(peak_kib) / 1024})


def summary(measured):
    figures = {key: statistics.median(m[key] for m in measured) for key in ("rps", "p99", "cpu")}
    figures["rss"] = max(m["rss"] for m in measured)
    return figures


rows = {row: {name: summary(measured) for name, measured in by_name.items()}
        for row, by_name in rounds.items()}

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

print("\nPeak RSS of each row (VmHWM reset before each round; nginx: master and worker):\n")
print("| row | engine MiB | nginx MiB (log off / on) |")
print("|---|---|---|")
for row, by_name in rows.items():
    e, n, l = by_name["engine"], by_name["nginx"], by_name["nginx-log"]
    print(f"| {row} | {e['rss']:.1f} | {n['rss']:.1f} / {l['rss']:.1f} |")
engine_peak = max(by_name["engine"]["rss"] for by_name in rows.values())
nginx_peak = max(max(by_name["nginx"]["rss"], by_name["nginx-log"]["rss"])
                 for by_name in rows.values())
print(f"\npeak RSS over all rows: engine {engine_peak:.1f} MiB, nginx proxy {nginx_peak:.1f} MiB, "
      f"ratio {engine_peak / max(nginx_peak, 0.1):.2f}x")

print("\nEach round: CPU/req in us and p99 in ms, engine / nginx log off / nginx log on:\n")
print("| row | round | CPU/req | p99 |")
print("|---|---|---|---|")
for row, by_name in rounds.items():
    for e, n, l in zip(by_name["engine"], by_name["nginx"], by_name["nginx-log"]):
        print(f"| {row} | {e['round']} | {e['cpu']:.1f} / {n['cpu']:.1f} / {l['cpu']:.1f} "
              f"| {e['p99']:.2f} / {n['p99']:.2f} / {l['p99']:.2f} |")
