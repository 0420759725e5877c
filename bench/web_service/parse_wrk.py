"""Prints 'requests requests/s p50_ms p99_ms' from wrk --latency output."""
import re
import sys

text = open(sys.argv[1]).read()


def millis(value, unit):
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


requests = int(re.search(r"(\d+) requests in", text).group(1))
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
percentile = {
    p: millis(v, u) for p, v, u in re.findall(r"^\s+(\d+)%\s+([\d.]+)(us|ms|s)\s*$", text, re.M)
}
errors = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
if errors:
    sys.stderr.write(f"warning: {errors.group(1)} error responses in {sys.argv[1]}\n")
print(f"{requests} {rps:.0f} {percentile['50']:.3f} {percentile['99']:.3f}")
