"""Attacks on mipo-scores' HTTP front, each sent as it would come: small bombs of brotli and
gzip, chunks behind a length, two lengths, a header sent a byte a second, floods of idle and
slow connections past small caps, more requests than the threads can take, a Range of many
ranges, names claimed from one address, a failure's log line and keep-alive's latency.
usage: http_attacks.py SERVER SIM SOURCE_DIR"""
import concurrent.futures
import gzip
import http.client
import json
import os
import socket
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scores_lib as lib  # noqa: E402
from attack_fixtures import BROTLI_BOMB  # noqa: E402

SERVER, SIM, SOURCE = sys.argv[1:4]
failures = lib.failures
check = lib.check


def connect(port, source="127.0.0.1", timeout=10):
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                    source_address=(source, 0))
    return sock


def exchange(port, data, wait=10, source="127.0.0.1"):
    """Sends `data` and reads the answer until the close: (bytes, seconds)."""
    sock = connect(port, source, wait)
    start = time.monotonic()
    got = b""
    try:
        sock.sendall(data)
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            got += chunk
    except (socket.timeout, ConnectionResetError, BrokenPipeError):
        pass
    finally:
        sock.close()
    return got, time.monotonic() - start


def get(port, path="/api/v1/daily", source="127.0.0.1", headers=None, timeout=10):
    """(status, body bytes, seconds) of one GET on a fresh connection from `source`."""
    start = time.monotonic()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout,
                                            source_address=(source, 0))
    connection.request("GET", path, headers=headers or {})
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response.status, body, time.monotonic() - start


def post(port, path, body, source="127.0.0.1"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30,
                                            source_address=(source, 0))
    connection.request("POST", path, body=body, headers={"Content-Type": "application/json"})
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def memory_mb(pid, field="VmHWM"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


work = tempfile.mkdtemp(prefix="mipo-attacks-")
servers = []


def start(*options, env=None):
    server = lib.Server(SERVER, os.path.join(work, "scores.sqlite"), "--rate", "10000",
                        *options, env=env)
    servers.append(server)
    return server


def stop(server):
    check(server.stop() == 0, "SIGTERM: exit 0")
    servers.remove(server)


try:
    # --- bodies refused before a byte of them is read, on any path ---
    server = start()
    pid, port = server.process.pid, server.port
    cpu = cpu_seconds(pid)
    # Under the sanitizers a server starts larger: then only the growth counts.
    limit = 64 if memory_mb(pid) < 32 else memory_mb(pid) + 32
    gzip_bomb = gzip.compress(b" " * (64 << 20), 9)  # 64 KB of 64 MB
    head = b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
    cases = [
        ("a brotli bomb", b"/api/v1/runs", b"Content-Encoding: br\r\nContent-Length: %d\r\n"
         % len(BROTLI_BOMB), BROTLI_BOMB, b"415"),
        ("a brotli bomb on no path", b"/nowhere", b"Content-Encoding: br\r\nContent-Length: %d\r\n"
         % len(BROTLI_BOMB), BROTLI_BOMB, b"415"),
        ("a gzip bomb", b"/api/v1/tickets", b"Content-Encoding: gzip\r\nContent-Length: %d\r\n"
         % len(gzip_bomb), gzip_bomb, b"415"),
        ("chunks behind a length", b"/api/v1/runs",
         b"Content-Length: 10\r\nTransfer-Encoding: chunked\r\n", b"", b"400"),
        ("chunks in the other order", b"/x",
         b"Transfer-Encoding: chunked\r\nContent-length: 10\r\n", b"", b"400"),
        ("chunks alone", b"/api/v1/runs", b"Transfer-Encoding: chunked\r\n", b"", b"411"),
        ("two lengths", b"/api/v1/runs", b"Content-Length: 2\r\nContent-Length: 40000\r\n",
         b"{}", b"400"),
        ("two lengths in one", b"/api/v1/runs", b"Content-Length: 2, 2\r\n", b"{}", b"400"),
        ("a length over 1 MB", b"/nowhere", b"Content-Length: 1048577\r\n", b"", b"413"),
    ]
    for what, path, headers, body, status in cases:
        got, seconds = exchange(port, head % path + headers + b"\r\n" + body)
        check(got.startswith(b"HTTP/1.1 " + status) and seconds < 3,
              f"{what}: {status.decode()} at once", f"{got[:120]} after {seconds:.1f} s")
    # The chunked body sent on regardless: none of its 400 MB is kept (the memory check below).
    sock = connect(port)
    sock.sendall(head % b"/api/v1/runs" + b"Content-Length: 10\r\nTransfer-Encoding: chunked"
                 b"\r\n\r\n")
    chunk, sent = b"100000\r\n" + b" " * 0x100000 + b"\r\n", 0
    try:
        while sent < 400 << 20:
            sock.sendall(chunk)
            sent += len(chunk)
    except (ConnectionResetError, BrokenPipeError):
        pass
    sock.close()
    got, _ = exchange(port, b"PUT /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n")
    check(got.startswith(b"HTTP/1.1 405"), "a method without a route: 405 before its body",
          got[:80])
    time.sleep(0.2)
    check(memory_mb(pid) < limit, f"the server stays under {limit:.0f} MB",
          f"{memory_mb(pid):.0f} MB")
    check(cpu_seconds(pid) - cpu < 1, "and little time", cpu_seconds(pid) - cpu)
    status, _, _ = get(port)
    check(status == 200, "the server answers after all that")

    # --- the rate limit comes before the body ---
    stop(server)
    server = lib.Server(SERVER, os.path.join(work, "scores.sqlite"), "--rate", "1")
    servers.append(server)
    got, _ = exchange(server.port, head % b"/api/v1/runs" + b"Content-Length: 2\r\n\r\n{}")
    check(got.startswith(b"HTTP/1.1 400"), "the minute's one submission", got[:80])
    got, seconds = exchange(server.port, head % b"/api/v1/runs" + b"Content-Length: 1000000"
                            b"\r\n\r\n")
    check(got.startswith(b"HTTP/1.1 429") and seconds < 3, "the next: 429 without its body",
          got[:80])
    stop(server)

    # --- a header a byte a second: the deadline holds ---
    server = start("--header-timeout", "2")
    sock = connect(server.port)
    start_time, closed = time.monotonic(), None
    try:
        for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 20:
            sock.sendall(bytes([byte]))
            sock.settimeout(1)
            try:
                if not sock.recv(4096) and closed is None:
                    closed = time.monotonic() - start_time
                    break
            except socket.timeout:
                pass
    except (ConnectionResetError, BrokenPipeError):
        closed = time.monotonic() - start_time
    sock.close()
    check(closed is not None and 1.5 < closed < 4, "a trickled header is dropped at 2 s",
          closed)

    # --- idle and slow connections past the caps: a newcomer is still served at once ---
    stop(server)
    server = start("--connections", "40", "--per-address", "10", "--header-timeout", "30")
    idle = []
    for i in range(300):
        try:
            idle.append(connect(server.port, f"127.0.0.{2 + i % 30}"))
        except OSError:
            pass
    slow = [connect(server.port, f"127.0.0.{40 + i}") for i in range(20)]
    for sock in slow:
        sock.sendall(b"GET / HTTP/1.1\r\n")
    for source in ["127.0.0.99", "127.0.0.2", "127.0.0.40"]:
        for sock in slow:
            try:
                sock.sendall(b"X")
            except OSError:
                pass
        status, _, seconds = get(server.port, source=source)
        check(status == 200 and seconds < 1, f"amid 300 idle and 20 slow, {source} is served",
              f"{status} after {seconds:.2f} s")
    open_ones = 0
    for sock in idle:
        sock.setblocking(False)
        try:
            open_ones += sock.recv(1) != b""
        except BlockingIOError:
            open_ones += 1
        except OSError:
            pass
        sock.close()
    for sock in slow:
        sock.close()
    check(open_ones <= 40, "no more than the cap stay open", open_ones)

    # --- more requests than the threads take: 503 at once ---
    stop(server)
    server = start("--threads", "1", "--http-threads", "1")
    long_one = lib.as_game(lib.record(SIM, os.path.join(work, "long"), 11,
                                      lib.session_keys(90 * 3600)))

    def timed_submit(i):
        begin = time.monotonic()
        status, _ = post(server.port, "/api/v1/runs",
                         json.dumps({"name": f"Q{i}", "replay": lib.redated(long_one, i)}))
        return status, time.monotonic() - begin
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        results = list(pool.map(timed_submit, range(8)))
    busy = [seconds for status, seconds in results if status == 503]
    check(len(busy) >= 4 and max(busy) < 1, "requests past the thread and its queue: 503 at once",
          results)
    check(any(status != 503 for status, _ in results), "the ones taken are answered", results)

    # --- many ranges: the file once ---
    stop(server)
    site = os.path.join(work, "site")
    os.makedirs(site)
    with open(os.path.join(site, "sound.mp3"), "wb") as out:
        out.write(bytes(range(256)) * 32)
    server = start("--site", site)
    ranges = "bytes=" + ",".join(["0-"] * 2700)
    status, body, _ = get(server.port, "/play/sound.mp3", headers={"Range": ranges})
    check(status == 200 and len(body) == 8192, "2,700 ranges: the file once, whole",
          f"{status}, {len(body)} bytes")
    status, body, _ = get(server.port, "/play/sound.mp3", headers={"Range": "bytes=100-199"})
    check(status == 206 and body == bytes(range(100, 200)), "one range: that part",
          f"{status}, {len(body)} bytes")

    # --- a failure says its cause in the log (the boards are read from each name's best) ---
    with sqlite3.connect(os.path.join(work, "scores.sqlite")) as db:
        db.execute("ALTER TABLE best RENAME TO best_away")
    status, _, _ = get(server.port, "/api/v1/boards/free/1")
    with sqlite3.connect(os.path.join(work, "scores.sqlite")) as db:
        db.execute("ALTER TABLE best_away RENAME TO best")
    check(status == 500, "a board the database cannot give: 500", status)
    check("GET /api/v1/boards/free/1 500 " in server.stderr() and
          "ms: the database is not answering" in server.stderr(), "its log line says why",
          server.stderr()[-300:])

    # --- keep-alive answers go out at once, not after a delayed ACK ---
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    times = []
    for _ in range(20):
        begin = time.monotonic()
        connection.request("GET", "/api/v1/daily")
        connection.getresponse().read()
        times.append(time.monotonic() - begin)
    connection.close()
    check(sorted(times)[10] < 0.02, "keep-alive: answers in under 20 ms", sorted(times)[10])

    # --- names claimed from one address: so many a day ---
    stop(server)
    clock = os.path.join(work, "clock")
    with open(clock, "w") as out:
        out.write("0")
    server = start("--claims", "3", env={"MIPO_SCORES_CLOCK_FILE": clock})

    def claim(name, source, token=""):
        status, data = post(server.port, "/api/v1/tickets",
                            '{"name": "%s", "token": "%s", "difficulty": 1}' % (name, token),
                            source)
        return status, data
    statuses = [claim(f"Claim{i}", "127.0.0.1")[0] for i in range(4)]
    check(statuses == [200, 200, 200, 429], "three names a day from one address", statuses)
    first = json.loads(claim("Claim0", "127.0.0.1", "nope")[1] or b"{}")
    check("token" in first.get("error", ""), "a name already claimed is not claimed again", first)
    check(claim("Other", "127.0.0.3")[0] == 200, "another address has its own")
    with open(clock, "w") as out:
        out.write(str(25 * 3600))
    check(claim("Claim9", "127.0.0.1")[0] == 200, "a day later the address may claim again")
    stop(server)
except Exception:
    import traceback
    traceback.print_exc()
    failures.append("an exception")
finally:
    for server in servers:
        print(server.stderr()[-1500:])
        if server.process.poll() is None:
            server.process.kill()
    import shutil
    shutil.rmtree(work, ignore_errors=True)

lib.finish()
