"""Load on mipo-scores: N clients on loopback submit distinct real replays (recorded with
mipo-sim from key scripts, made distinct by their `# date` line, which does not change the
play) of 1, 10 and 60 minutes, on SQLite and on a throw-away PostgreSQL. Prints verified
submissions a second, p50/p99 latency, the server's CPU time and its peak memory; then ten-minute
replays paced at half the rate measured, for the latency at that load.
usage: scores_load.py SERVER SIM [CLIENTS] [sqlite,postgresql]"""
import concurrent.futures
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "server"))
import scores_lib as lib  # noqa: E402

SERVER, SIM = sys.argv[1:3]
CLIENTS = int(sys.argv[3]) if len(sys.argv) > 3 else 8
KINDS = (sys.argv[4] if len(sys.argv) > 4 else "sqlite,postgresql").split(",")
COUNTS = {1: 200, 10: 100, 60: 12}
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def timed_submit(server, name, text):
    start = time.monotonic()
    status, body = server.submit(name, text)
    return status, time.monotonic() - start


def flood(server, texts, prefix):
    """All at once through CLIENTS connections; returns (statuses, latencies, seconds)."""
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
        results = list(pool.map(lambda item: timed_submit(server, f"{prefix}{item[0] % 500}",
                                                          item[1]), enumerate(texts)))
    return [r[0] for r in results], [r[1] for r in results], time.monotonic() - start


def paced(server, texts, prefix, rate):
    """One submission every 1/rate seconds, each on its own thread: latency at that load."""
    results, threads = [], []
    lock = threading.Lock()

    def send(i, text):
        r = timed_submit(server, f"{prefix}{i % 500}", text)
        with lock:
            results.append(r)
    start = time.monotonic()
    for i, text in enumerate(texts):
        delay = start + i / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        thread = threading.Thread(target=send, args=(i, text))
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join()
    return [r[0] for r in results], [r[1] for r in results], time.monotonic() - start


work = tempfile.mkdtemp(prefix="mipo-load-")
print(f"recording replays ({os.cpu_count()} cores here, {CLIENTS} clients)", flush=True)
bases = {m: lib.record(SIM, os.path.join(work, f"rec{m}"), 1000 + m, lib.session_keys(m * 3600))
         for m in COUNTS}
serial = iter(range(10**9))
rows = []
try:
    for kind in KINDS:
        if kind == "postgresql" and not os.path.exists(lib.PG_BIN + "/initdb"):
            print("no PostgreSQL programs: its rows are left out")
            continue
        pg = lib.Postgres() if kind == "postgresql" else None
        db = pg.url if pg else os.path.join(work, "load.sqlite")
        server = lib.Server(SERVER, db, "--rate", "0", "--queue", "4096")
        pid = server.process.pid
        try:
            ten_rate = None
            for minutes, count in COUNTS.items():
                texts = [lib.redated(bases[minutes], next(serial)) for _ in range(count)]
                cpu = cpu_seconds(pid)
                statuses, latencies, seconds = flood(server, texts, f"m{minutes}-")
                used = cpu_seconds(pid) - cpu
                ok = statuses.count(200)
                rate = ok / seconds
                if minutes == 10:
                    ten_rate = rate
                rows.append((kind, f"{minutes} min", "flood", ok, count, rate,
                             percentile(latencies, 50), percentile(latencies, 99), used,
                             used / max(ok, 1) * 1000, peak_mb(pid)))
            texts = [lib.redated(bases[10], next(serial)) for _ in range(COUNTS[10])]
            cpu = cpu_seconds(pid)
            statuses, latencies, seconds = paced(server, texts, "half-", ten_rate / 2)
            used = cpu_seconds(pid) - cpu
            ok = statuses.count(200)
            rows.append((kind, "10 min", f"paced {ten_rate / 2:.1f}/s", ok, len(texts), ok / seconds,
                         percentile(latencies, 50), percentile(latencies, 99), used,
                         used / max(ok, 1) * 1000, peak_mb(pid)))
        finally:
            server.stop()
            if pg:
                pg.stop()
finally:
    shutil.rmtree(work, ignore_errors=True)

print()
print("| db | replay | load | verified | verified/s | p50 ms | p99 ms | server CPU s | "
      "CPU ms/replay | peak MB |")
print("|---|---|---|---|---|---|---|---|---|---|")
for kind, length, load, ok, count, rate, p50, p99, cpu, per, peak in rows:
    print(f"| {kind} | {length} | {load} | {ok}/{count} | {rate:.1f} | {p50 * 1000:.0f} | "
          f"{p99 * 1000:.0f} | {cpu:.1f} | {per:.1f} | {peak:.0f} |")
