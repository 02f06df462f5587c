"""Small requests against mipo-scores' HTTP front, measured: a brotli bomb, a chunked body
behind a length, slow and idle connection floods, submissions at 2x and 10x the rate the
server sustains, a Range of 2,700 ranges, names claimed from 100 addresses, keep-alive latency,
and a script asking for brotli. Prints one markdown row an attack.
usage: http_attacks.py SERVER SIM [ATTACK,...]   (ATTACKS below; all by default)"""
import asyncio
import concurrent.futures
import http.client
import json
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "server"))
import scores_lib as lib  # noqa: E402
from attack_fixtures import BROTLI_BOMB  # noqa: E402

ATTACKS = ["brotli", "chunked", "slow", "idle", "overload", "ranges", "claims", "keepalive",
           "compress"]
SERVER, SIM = (os.path.abspath(path) for path in sys.argv[1:3])
CHOSEN = sys.argv[3].split(",") if len(sys.argv) > 3 else ATTACKS
NEW = "--claims" in subprocess.run([SERVER, "--help"], capture_output=True, text=True).stdout
TICKS = os.sysconf("SC_CLK_TCK")
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
work = tempfile.mkdtemp(prefix="mipo-http-bench-")


def proc(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICKS
    with open(f"/proc/{pid}/status") as f:
        peak = next(int(line.split()[1]) / 1024 for line in f if line.startswith("VmHWM:"))
    return cpu, peak


def start(*options):
    db = os.path.join(work, f"db{time.monotonic_ns()}.sqlite")
    extra = ["--claims", "0"] if NEW and "--claims" not in options else []
    return lib.Server(SERVER, db, "--rate", "0", *extra, *options)


def probe(port, timeout=10, source="127.0.0.250"):
    """Seconds for a fresh client's GET, or None when none came within `timeout`."""
    begin = time.monotonic()
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout,
                                                source_address=(source, 0))
        connection.request("GET", "/api/v1/daily")
        ok = connection.getresponse().status == 200
        connection.close()
        return time.monotonic() - begin if ok else None
    except OSError:
        return None


def raw(port, data, wait=120):
    sock = socket.create_connection(("127.0.0.1", port), timeout=wait)
    begin = time.monotonic()
    sock.sendall(data)
    got = b""
    try:
        while b"\r\n" not in got:
            chunk = sock.recv(4096)
            if not chunk:
                break
            got += chunk
    except OSError:
        pass
    sock.close()
    return got.split(b"\r\n")[0].decode(errors="replace"), time.monotonic() - begin


def row(attack, what):
    print(f"| {attack} | {what} |", flush=True)


def brotli():
    server = start()
    before = proc(server.process.pid)
    line, seconds = raw(server.port, b"POST /nowhere HTTP/1.1\r\nHost: x\r\nContent-Encoding: br\r\n"
                        b"Content-Length: %d\r\n\r\n" % len(BROTLI_BOMB) + BROTLI_BOMB)
    after = proc(server.process.pid)
    server.stop()
    row("809-byte brotli bomb (1 GB of spaces) on a path that does not exist",
        f"`{line}` after {seconds:.2f} s; server CPU {after[0] - before[0]:.2f} s, peak "
        f"{after[1]:.0f} MB")


def chunked():
    server = start()
    before = proc(server.process.pid)
    sock = socket.create_connection(("127.0.0.1", server.port), timeout=120)
    sock.sendall(b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n"
                 b"Transfer-Encoding: chunked\r\n\r\n")
    chunk, sent = b"100000\r\n" + b" " * 0x100000 + b"\r\n", 0
    try:
        while sent < 400 << 20:
            sock.sendall(chunk)
            sent += len(chunk)
        sock.sendall(b"0\r\n\r\n")
        answer = sock.recv(4096).split(b"\r\n")[0].decode()
    except OSError as e:
        answer = f"({e.__class__.__name__})"
    sock.close()
    time.sleep(0.5)
    after = proc(server.process.pid)
    server.stop()
    row("Content-Length: 10 and 400 MB chunked",
        f"`{answer}`; server CPU {after[0] - before[0]:.2f} s, peak {after[1]:.0f} MB")


def flood_of(port, count, addresses, trickle):
    """`count` connections from `addresses` loopback addresses, held open; `trickle` sends a
    header byte on each every 5 s. Probes a fresh client meanwhile: (worst seconds, misses)."""
    socks, stop = [], threading.Event()
    for i in range(count):
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=5,
                                            source_address=(f"127.0.{1 + i % addresses // 250}."
                                                            f"{1 + i % addresses % 250}", 0))
            socks.append(sock)
        except OSError:
            pass
    prefix = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: "

    def drip():
        for n in range(10 ** 6):
            for sock in socks:
                try:
                    sock.send(prefix[n:n + 1] if n < len(prefix) else b"a")
                except OSError:
                    pass
            if stop.wait(5):
                return
    dripper = threading.Thread(target=drip)
    if trickle:
        dripper.start()
    time.sleep(1)
    worst, misses = 0.0, 0
    for _ in range(10):
        took = probe(port)
        if took is None:
            misses += 1
        else:
            worst = max(worst, took)
        time.sleep(1)
    stop.set()
    if trickle:
        dripper.join()
    for sock in socks:
        sock.close()
    return len(socks), worst, misses


def slow():
    server = start()
    opened, worst, misses = flood_of(server.port, 100, 100, True)
    server.stop()
    row("100 connections sending a header byte every 5 s (100 addresses)",
        f"fresh client: {10 - misses}/10 served" +
        (f", slowest {worst * 1000:.0f} ms" if misses < 10 else " (each waited 10 s)"))


def idle():
    server = start()
    opened, worst, misses = flood_of(server.port, 10000, 500, False)
    server.stop()
    row(f"10,000 idle connections (500 addresses; {opened} connected)",
        f"fresh client: {10 - misses}/10 served" +
        (f", slowest {worst * 1000:.0f} ms" if misses < 10 else " (each waited 10 s)"))


async def one_submission(port, body, timeout, source):
    begin = time.monotonic()
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0)), timeout)
        writer.write(b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        line = await asyncio.wait_for(reader.readline(), timeout)
        writer.close()
        status = int(line.split()[1]) if line else 0
    except (OSError, asyncio.TimeoutError, ValueError, IndexError):
        status = -1
    return status, time.monotonic() - begin, time.monotonic()


async def paced(port, bodies, rate, timeout=30):
    tasks, begin = [], time.monotonic()
    for i, body in enumerate(bodies):
        delay = begin + i / rate - time.monotonic()
        if delay > 0:
            await asyncio.sleep(delay)
        # From 250 addresses: one address alone meets its cap of connections first.
        source = f"127.0.2.{1 + i % 250}"
        tasks.append(asyncio.ensure_future(one_submission(port, body, timeout, source)))
    return begin, await asyncio.gather(*tasks)


def overload():
    base = lib.record(SIM, os.path.join(work, "rec"), 1010, lib.session_keys(10 * 3600))
    serial = iter(range(10 ** 9))

    def bodies(count):
        return [json.dumps({"name": f"o{n}", "replay": lib.redated(base, n)}).encode()
                for n in (next(serial) for _ in range(count))]
    # Each phase on a new database: the boards' cost grows with their entries, so each starts
    # as the others did. The sustainable rate: eight clients flooding for 10 s, each waiting for
    # its answer.
    server = start("--threads", "2", "--name-runs", "0")
    flood, done, begin = bodies(5000), [], time.monotonic()

    def client(k):
        while time.monotonic() < begin + 10:
            body = flood[k]
            k += 8
            done.append(server.request("POST", "/api/v1/runs", body.decode())[0])
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        list(pool.map(client, range(8)))
    rate = done.count(200) / (time.monotonic() - begin)
    verified = done.count(200)
    server.stop()
    row("sustainable: 8 clients flooding for 10 s (2 verifiers, 10-minute replays)",
        f"{rate:.1f} verified/s ({done.count(200)}/{len(done)})")
    for times in (2, 10):
        server = start("--threads", "2", "--name-runs", "0")
        sent = bodies(int(rate * times * 10))
        begin, results = asyncio.run(paced(server.port, sent, rate * times))
        server.stop()
        ok = [r for r in results if r[0] == 200]
        busy = sorted(r[1] for r in results if r[0] == 503)
        lost = sum(r[0] == -1 for r in results)
        end = max((r[2] for r in ok), default=begin + 1)
        all_ms = sorted(r[1] for r in results)
        # The same number as the flood verified: the boards as large at the end as its were.
        finished = sorted(r[2] for r in ok)
        same = min(verified, len(finished))
        same_rate = same / (finished[same - 1] - begin) if same else 0
        pick = lambda values, p: values[min(len(values) - 1, int(p * len(values)))] * 1000 if values else 0  # noqa
        row(f"{times}x that rate for 10 s ({len(sent)} submissions from 250 addresses)",
            f"{len(ok)} verified ({len(ok) / (end - begin):.1f}/s = "
            f"{len(ok) / (end - begin) / rate * 100:.0f} %; the first {same} at {same_rate:.1f}/s"
            f" = {same_rate / rate * 100:.0f} %), {len(busy)} 503 (p50 "
            f"{pick(busy, 0.5):.0f} ms, p99 {pick(busy, 0.99):.0f} ms), {lost} timeouts or "
            f"resets, p50 of all {pick(all_ms, 0.5):.0f} ms")


def ranges():
    site = os.path.join(work, "site")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "sound.mp3"), "wb") as out:
        out.write(os.urandom(8000))
    server = start("--site", site)
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    connection.request("GET", "/play/sound.mp3", headers={"Range": "bytes=" + ",".join(["0-"] * 2700)})
    response = connection.getresponse()
    size = len(response.read())
    server.stop()
    row("`Range:` of 2,700 ranges `0-` (8 KB) for an 8,000-byte MP3",
        f"{response.status}, {size / 1e6:.3f} MB answered")


def claims():
    server = start(*(["--claims", "20"] if NEW else []))

    def claim(i):
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30,
                                                source_address=(f"127.0.1.{1 + i % 100}", 0))
        connection.request("POST", "/api/v1/tickets", body=json.dumps(
            {"name": f"c{i}", "token": "", "difficulty": 1}))
        status = connection.getresponse().status
        connection.close()
        return status
    begin = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(32) as pool:
        statuses = list(pool.map(claim, range(3000)))
    seconds = time.monotonic() - begin
    server.stop()
    row("3,000 names claimed from 100 addresses (tickets)",
        f"{statuses.count(200)} claimed in {seconds:.1f} s, {statuses.count(429)} refused 429")


def keepalive():
    server = start()
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    times = []
    for _ in range(50):
        begin = time.monotonic()
        connection.request("POST", "/api/v1/runs", body="{}")
        connection.getresponse().read()
        times.append(time.monotonic() - begin)
    connection.close()
    server.stop()
    times.sort()
    row("50 small POSTs on one keep-alive connection",
        f"p50 {times[25] * 1000:.1f} ms, p90 {times[45] * 1000:.1f} ms")


def compress():
    site = os.path.join(work, "site2")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "big.js"), "w") as out:
        out.write("".join(f"var v{i} = {i * 7919 % 10007};\n" for i in range(100000)))
    server = start("--site", site)
    before = proc(server.process.pid)
    for _ in range(5):
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=120)
        connection.request("GET", "/play/big.js", headers={"Accept-Encoding": "br"})
        connection.getresponse().read()
        connection.close()
    after = proc(server.process.pid)
    server.stop()
    row("5 GETs of a 2.3 MB script with `Accept-Encoding: br`",
        f"server CPU {(after[0] - before[0]) / 5 * 1000:.0f} ms a request")


print(f"{SERVER} ({os.cpu_count()} cores, load {os.getloadavg()[0]:.1f})")
print("| attack | result |\n|---|---|")
try:
    for attack in CHOSEN:
        globals()[attack]()
finally:
    shutil.rmtree(work, ignore_errors=True)
