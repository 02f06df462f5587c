"""Load on mipo-scores from a grown database: N clients on loopback submit new real plays
(recorded with mipo-sim, each on a seed of its own) of 1 and 10 minutes to a database already
holding SIZE replays, on SQLite and on a throw-away PostgreSQL with fsync on, at the server's
default queue. Prints verified submissions a second, p50/p99 latency, the server's CPU per
submission and per GET / (kept boards, and cold: each after the boards went stale), its start
(with the schema brought up to date) and its peak memory.

The grown database is made fast, without playing: a pool of genuine replays is sent through
HTTP and verified once, then copied by direct inserts, each copy the pool's replay under another
date and name as an older server kept them (SIZE / 5 names), in the schema before the best table,
so the server under test brings it up in place as it would a real one. A server with no best
table (an older one, for the figures before) is measured on the same rows.

MODES "free,ranked" measures ranked play beside free: each ranked submission first takes a ticket
(POST /api/v1/tickets under a name of its own) and is then a session recorded on the ticket's
seed and first difficulty. mipo-sim stamps what it records as a tool's, which goes on the tool
board, so the stamp and the pace lines are written as the game's window would (as the ranked
server tests do), and each must come back on the ranked board. The tickets are taken through the
clients first, the sessions recorded on their seeds (the players' play, not timed), then sent:
the rate is the sessions over both floods' seconds, the CPU both floods' together. Each mode
starts from a database of its own, grown the same way; no per-name limit in either.
usage: scores_load.py SERVER SIM [CLIENTS] [sqlite,postgresql] [SIZES] [N1,N10,NPACED,NPAGE]
                      [free,ranked]"""
import concurrent.futures
import csv
import hashlib
import io
import os
import shutil
import sqlite3
import subprocess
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
SIZES = [int(n) for n in (sys.argv[5] if len(sys.argv) > 5 else "0,10000,100000").split(",")]
N1, N10, NPACED, NPAGE = [int(n) for n in (sys.argv[6] if len(sys.argv) > 6
                                            else "200,100,100,200").split(",")]
MODES = (sys.argv[7] if len(sys.argv) > 7 else "free").split(",")
POOL = 40
TICKS = os.sysconf("SC_CLK_TCK")
DAY_MICROS = 86400 * 10**6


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


def recordings(specs):
    """Each (seed, frames, difficulty, run_frames) recorded as the game would send it."""
    def one(item):
        n, (seed, frames, difficulty, run_frames) = item
        return lib.as_game(lib.record(SIM, os.path.join(work, f"rec{seed}-{n}"), seed,
                                      lib.session_keys(frames, difficulty,
                                                       run_frames=run_frames)))
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        return list(pool.map(one, enumerate(specs)))


def take_ticket(server, name, difficulty):
    start = time.monotonic()
    status, body = server.request("POST", "/api/v1/tickets",
                                  {"name": name, "token": "", "difficulty": difficulty})
    return status, body, time.monotonic() - start


def ranked_flood(server, specs, prefix):
    """Each (frames, difficulty) as a ranked session: tickets through the clients, the sessions
    recorded on their seeds, then sent on them. Returns (ranked, latencies of ticket plus
    submission, seconds of both floods, server CPU seconds of both)."""
    pid = server.process.pid
    cpu, start = cpu_seconds(pid), time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
        tickets = list(pool.map(lambda item: take_ticket(server, f"{prefix}{item[0]}",
                                                         item[1][1]), enumerate(specs)))
    seconds, used = time.monotonic() - start, cpu_seconds(pid) - cpu
    assert all(t[0] == 200 for t in tickets), [t for t in tickets if t[0] != 200][:3]
    texts = recordings([(t[1]["seed"], frames, difficulty, 600)
                        for t, (frames, difficulty) in zip(tickets, specs)])

    def send(i):
        body = tickets[i][1]
        begin = time.monotonic()
        status, answer = server.submit(body["name"], texts[i], body["token"], body["ticket"])
        return status == 200 and answer.get("board") == "ranked", time.monotonic() - begin
    cpu, start = cpu_seconds(pid), time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
        sent = list(pool.map(send, range(len(specs))))
    seconds += time.monotonic() - start
    used += cpu_seconds(pid) - cpu
    return ([ok for ok, _ in sent], [t[2] + s[1] for t, s in zip(tickets, sent)], seconds,
            used)


class Db:
    """A database of one kind: its address, SQL through the command line, bulk rows in."""

    def __init__(self, kind):
        self.kind = kind
        self.pg = lib.Postgres(fsync=True) if kind == "postgresql" else None
        self.path = os.path.join(work, "load.sqlite")
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(self.path + suffix):
                os.remove(self.path + suffix)
        self.url = self.pg.url if self.pg else self.path
        self.psql = lib.PG_BIN + "/psql" if os.path.exists(lib.PG_BIN + "/psql") else "psql"

    def query(self, sql):
        if self.pg:
            # Rows and fields parted by bytes no replay holds: a replay's text has line ends.
            out = subprocess.run([self.psql, "-At", "-F", "\x02", "-R", "\x01", "-h",
                                  self.pg.folder, "-U", "mipo", "-d", "postgres", "-c", sql],
                                 check=True, capture_output=True, text=True).stdout
            out = out[:-1] if out.endswith("\n") else out
            return [row.split("\x02") for row in out.split("\x01") if row]
        with sqlite3.connect(self.path, timeout=60) as connection:
            return [[str(v) for v in row] for row in connection.execute(sql).fetchall()]

    def insert(self, table, columns, rows):
        if not self.pg:
            with sqlite3.connect(self.path, timeout=60) as connection:
                connection.executemany(
                    f"INSERT INTO {table} ({', '.join(columns)}) VALUES "
                    f"({', '.join('?' * len(columns))})", rows)
            return
        data = io.StringIO()
        writer = csv.writer(data)
        for row in rows:
            writer.writerow(["" if v is None else v for v in row])
        subprocess.run([self.psql, "-q", "-h", self.pg.folder, "-U", "mipo", "-d", "postgres", "-c",
                        f"COPY {table} ({', '.join(columns)}) FROM STDIN WITH (FORMAT csv)"],
                       input=data.getvalue(), text=True, check=True)

    def stop(self):
        if self.pg:
            self.pg.stop()


def grow(db, pool_texts, size):
    """The pool verified through HTTP, then `size` copies of its rows put in directly."""
    server = lib.Server(SERVER, db.url, "--rate", "0")
    for i, text in enumerate(pool_texts):
        status, body = server.submit(f"pool{i}", text)
        assert status == 200 and not body["duplicate"], body
    server.stop()
    tables = {r[0] for r in db.query(
        "SELECT name FROM sqlite_master WHERE type = 'table'" if not db.pg else
        "SELECT tablename FROM pg_tables WHERE schemaname = 'public'")}
    if "best" in tables:
        # Back to the schema an older server made: the server under test brings it up.
        for sql in ["DROP TABLE best", "DROP TABLE best_scores", "DROP INDEX replays_by_play",
                    "DROP INDEX players_by_fold", "ALTER TABLE replays DROP COLUMN play",
                    "ALTER TABLE players DROP COLUMN folded",
                    "DELETE FROM schema_version WHERE version > 2"]:
            db.query(sql)
    if size == 0:
        return
    pool = db.query("SELECT id, text, seed, board FROM replays ORDER BY id")
    runs = {}
    for replay_id, run, difficulty, score in db.query(
            "SELECT replay_id, run, difficulty, score FROM runs"):
        runs.setdefault(replay_id, []).append((int(run), int(difficulty), int(score)))
    now = int(time.time() * 10**6)
    names = max(1, size // 5)
    players, replays, run_rows = [], [], []
    for k in range(names):
        players.append((f"grown{k}", "x" * 64, now - 40 * DAY_MICROS + k))
    for i in range(size):
        # Each name's copies from several of the pool: its runs on more than one difficulty.
        replay_id, text, seed, _ = pool[(i + i // names) % len(pool)]
        # Another date: the same genuine play, another file.
        day, second = divmod(i, 86400)
        date = "2026-%02d-%02dT%02d:%02d:%02dZ" % (1 + day // 28 % 12, 1 + day % 28,
                                                   second // 3600, second // 60 % 60, second % 60)
        lines = text.split("\n")
        lines = [f"# date {date}" if line.startswith("# date ") else line for line in lines]
        copy = "\n".join(lines)
        copy_id = hashlib.sha256(copy.encode()).hexdigest()
        name = f"grown{i % names}"
        replays.append((copy_id, copy, name, now - 30 * DAY_MICROS + i * 1000, int(seed), None,
                        "ranked" if (i % names) % 2 else "free", None, None, 0))
        for run, difficulty, score in runs[replay_id]:
            run_rows.append((copy_id, run, difficulty, score, 0))
    db.insert("players", ("name", "token_hash", "created"), players)
    db.insert("replays", ("id", "text", "name", "submitted", "seed", "daily", "board", "ticket",
                          "flag", "hidden"), replays)
    db.insert("runs", ("replay_id", "run", "difficulty", "score", "daily"), run_rows)
    if db.pg:
        db.query("ANALYZE")


def pages(server, pid, count, cold):
    """CPU ms per GET / over `count` requests, each after the kept boards went stale if cold."""
    cpu, spent = cpu_seconds(pid), 0.0
    for _ in range(count):
        if cold:
            time.sleep(2.1)
        start = time.monotonic()
        status, page = server.request("GET", "/")
        spent += time.monotonic() - start
        assert status == 200
    return (cpu_seconds(pid) - cpu) / count * 1000, spent / count * 1000


work = tempfile.mkdtemp(prefix="mipo-load-")
print(f"recording replays ({os.cpu_count()} cores here, {CLIENTS} clients)", flush=True)
# The pool: varied lengths of run and difficulties, so the grown boards hold varied scores.
pool_texts = recordings([(900 + i, 700 + 600 * (i % 3), 1 + i % 4, 150 + 110 * i)
                         for i in range(POOL)])
ones = recordings([(10**6 + i, 3600, 1 + i % 4, 600) for i in range(N1)])
tens = recordings([(2 * 10**6 + i, 36000, 1 + i % 4, 600) for i in range(N10 + NPACED)])
rows, starts = [], []
try:
    for kind in KINDS:
        if kind == "postgresql" and not os.path.exists(lib.PG_BIN + "/initdb"):
            print("no PostgreSQL programs: its rows are left out")
            continue
        for size, mode in [(size, mode) for size in SIZES for mode in MODES]:
            db = Db(kind)
            try:
                start = time.monotonic()
                grow(db, pool_texts, size)
                grown = time.monotonic() - start
                start = time.monotonic()
                limits = ["--name-runs", "0", "--name-tickets", "0"] if "ranked" in MODES else []
                server = lib.Server(SERVER, db.url, "--rate", "0", *limits)
                starts.append((kind, size, grown, time.monotonic() - start))
                pid = server.process.pid
                try:
                    label = f"{kind} {size:,}" + (f", {mode}" if MODES != ["free"] else "")
                    ten_rate = None
                    if mode == "ranked":
                        for minutes, frames, count in [(1, 3600, N1), (10, 36000, N10)]:
                            if not count:
                                continue
                            oks, latencies, seconds, used = ranked_flood(
                                server, [(frames, 1 + i % 4) for i in range(count)],
                                f"r{minutes}-")
                            ok = oks.count(True)
                            rows.append((label, f"{minutes} min", "ticket + flood", ok, count,
                                         ok / seconds, percentile(latencies, 50),
                                         percentile(latencies, 99), used / max(ok, 1) * 1000,
                                         peak_mb(pid)))
                        continue
                    for minutes, texts in [(1, ones), (10, tens[:N10])]:
                        if not texts:
                            continue
                        cpu = cpu_seconds(pid)
                        statuses, latencies, seconds = flood(server, texts, f"m{minutes}-")
                        used = cpu_seconds(pid) - cpu
                        ok = statuses.count(200)
                        if minutes == 10:
                            ten_rate = ok / seconds
                        rows.append((label, f"{minutes} min", "flood", ok, len(texts), ok / seconds,
                                     percentile(latencies, 50), percentile(latencies, 99),
                                     used / max(ok, 1) * 1000, peak_mb(pid)))
                    if NPACED and ten_rate:
                        texts = tens[N10:]
                        cpu = cpu_seconds(pid)
                        statuses, latencies, seconds = paced(server, texts, "half-", ten_rate / 2)
                        used = cpu_seconds(pid) - cpu
                        ok = statuses.count(200)
                        rows.append((label, "10 min", f"paced {ten_rate / 2:.1f}/s", ok,
                                     len(texts), ok / seconds, percentile(latencies, 50),
                                     percentile(latencies, 99), used / max(ok, 1) * 1000,
                                     peak_mb(pid)))
                    if NPAGE:
                        warm, warm_ms = pages(server, pid, NPAGE, False)
                        cold, cold_ms = pages(server, pid, max(1, NPAGE // 20), True)
                        rows.append((label, "GET /", f"kept {warm_ms:.1f} ms, cold {cold_ms:.1f} ms",
                                     NPAGE, NPAGE, 0, 0, 0, warm, cold))
                finally:
                    server.stop()
            finally:
                db.stop()
finally:
    shutil.rmtree(work, ignore_errors=True)

print()
print("| db, replays held | replay | load | verified | verified/s | p50 ms | p99 ms | "
      "CPU ms/replay | peak MB |")
print("|---|---|---|---|---|---|---|---|---|")
for label, length, load, ok, count, rate, p50, p99, per, peak in rows:
    if length == "GET /":
        continue
    print(f"| {label} | {length} | {load} | {ok}/{count} | {rate:.1f} | {p50 * 1000:.0f} | "
          f"{p99 * 1000:.0f} | {per:.1f} | {peak:.0f} |")
print()
print("| db, replays held | GET / CPU ms, boards kept | GET / CPU ms, cold | wall ms kept, cold |")
print("|---|---|---|---|")
for label, length, load, ok, count, rate, p50, p99, warm, cold in rows:
    if length == "GET /":
        print(f"| {label} | {warm:.2f} | {cold:.1f} | {load} |")
print()
print("| db, replays held | grown in s | server start (schema brought up) s |")
print("|---|---|---|")
for kind, size, grown, started in starts:
    print(f"| {kind} {size:,} | {grown:.1f} | {started:.1f} |")
