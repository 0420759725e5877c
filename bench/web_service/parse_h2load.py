"""Prints 'requests requests/s p50_ms p99_ms' from h2load output and its --log-file."""
import re
import sys

summary = open(sys.argv[1]).read()
rps = float(re.search(r"finished in [\d.]+\w+, ([\d.]+) req/s", summary).group(1))
requests = int(re.search(r"requests: \d+ total, \d+ started, (\d+) done", summary).group(1))
failed = re.search(r"(\d+) failed", summary)
if failed and int(failed.group(1)):
    sys.stderr.write(f"warning: {failed.group(1)} failed requests in {sys.argv[1]}\n")
# Log lines: start time (us), status, request duration (us).
durations = sorted(int(line.split()[2]) for line in open(sys.argv[2]) if line.strip())


def percentile(p):
    return durations[min(len(durations) - 1, int(len(durations) * p / 100))] / 1000.0


print(f"{requests} {rps:.0f} {percentile(50):.3f} {percentile(99):.3f}")
