"""What the high-score server's tests and its load benchmark share: key scripts, recording real
replays with mipo-sim, a server on a free port, a throw-away PostgreSQL, HTTP, and the tests'
checks."""
import http.client
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

PG_BIN = "/usr/lib/postgresql/15/bin"

# A test script's checks: each failure said as it is found and kept for the script's end.
failures = []
checked = [0]


def check(condition, what, detail=""):
    checked[0] += 1
    if not condition:
        failures.append(what)
        print(f"FAIL: {what} {detail}", flush=True)


def finish():
    """The script's end: how many checks failed, and its exit status."""
    print(f"{len(failures)} failed" if failures else "all passed")
    sys.exit(1 if failures else 0)


def session_keys(frames, difficulty=1, tap=10, every=50, run_frames=600):
    """A key script of about `frames` frames: runs of `difficulty` with Z tapped now and then,
    each ended with Esc, then the menu's End. Any keys make a genuine replay; these play."""
    lines, total = [], 0

    def hold(count, key=""):
        nonlocal total
        lines.append(f"{count} {key}".strip())
        total += count

    while total < frames:
        hold(9)
        hold(1, "Z")  # Starts
        for _ in range(difficulty - 1):
            hold(8)
            hold(1, "Down")
        hold(8)
        hold(1, "Z")  # the difficulty
        for _ in range(max(1, run_frames // every)):
            hold(tap, "Z")
            hold(every - tap)
        hold(1, "Esc")
        hold(20)
    hold(9)
    hold(1, "X")
    return "\n".join(lines) + "\n"


def record(sim, folder, seed, keys):
    """Records a session with mipo-sim as the game would; returns the replay's text."""
    os.makedirs(os.path.join(folder, "deta"), exist_ok=True)
    with open(os.path.join(folder, "session.keys"), "w") as out:
        out.write(keys)
    subprocess.run([sim, "--seed", str(seed), "--keys", "session.keys", "--record"], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL)
    replays = os.path.join(folder, "deta", "replays")
    names = sorted(os.listdir(replays))
    with open(os.path.join(replays, names[-1])) as f:
        text = f.read()
    shutil.rmtree(folder)
    return text


def as_game(text, window_ms=10000, holds=(), speeds=()):
    """A simulator's replay as the game's window would have recorded it: the game's stamp and a
    pace line every 600 frames, `window_ms` apart (or a list of the first stretches', the last going on), with `holds` as (frame, from_ms, to_ms, why)
    (each lengthening its stretch) and `speeds` as (frame, percent). The stamp and the pace are
    not played, so this is the file a forger would write too."""
    lines = text.split("\n")
    frames = next(int(line.split()[2]) for line in lines if line.startswith("# frames "))
    made = [i for i, line in enumerate(lines) if line.startswith("# made-by ")]
    version = lines[made[0]].split()[3]
    lines[made[0]] = "# made-by mipo %s linux" % version
    tail, ms, pending = [f"# speed {frame} {percent}" for frame, percent in speeds], 0, sorted(holds)
    for k in range(1, (frames - 1) // 600 + 1):
        while pending and pending[0][0] <= 600 * k:
            frame, start, end, why = pending.pop(0)
            tail.append(f"# hold {frame} {start} {end} {why}")
            ms += end - start
        ms += window_ms[min(k, len(window_ms)) - 1] if isinstance(window_ms, list) else window_ms
        tail.append(f"# pace {600 * k} {ms}")
    if lines[-1] == "":
        lines.pop()
    return "\n".join(lines + tail) + "\n"


def redated(text, n):
    """The same play under another `# date` line: another file, another SHA-256."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("# date "):
            lines[i] = "# date 2026-01-01T00:%02d:%02dZ #%d" % (n // 60 % 60, n % 60, n)
    return "\n".join(lines)


class Server:
    def __init__(self, program, db, *options, env=None):
        self.program, self.db, self.options = program, db, list(options)
        self.env = dict(os.environ, **env) if env else None
        self.start()

    def start(self):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [self.program, "--db", self.db, "--listen", "127.0.0.1:0"] + self.options,
            stdout=subprocess.PIPE, stderr=self.log, text=True, env=self.env)
        line = self.process.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            raise RuntimeError("the server did not start: " + line + self.stderr())
        self.port = int(line.rsplit(":", 1)[1])

    def stderr(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self, sig=signal.SIGTERM, timeout=30):
        self.process.send_signal(sig)
        return self.process.wait(timeout)

    def request(self, method, path, body=None, timeout=60, headers=None):
        """(status, JSON or text); the answer's headers are left in self.headers."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        headers = dict(headers or {})
        if body is not None:
            if not isinstance(body, (bytes, str)):
                body = json.dumps(body)
            headers["Content-Type"] = "application/json"
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        data = response.read().decode()
        self.headers = {k.lower(): v for k, v in response.getheaders()}
        connection.close()
        kind = response.getheader("Content-Type") or ""
        return response.status, json.loads(data) if kind.startswith("application/json") else data

    def submit(self, name, replay, token=None, ticket=None):
        body = {"name": name, "replay": replay}
        if token is not None:
            body["token"] = token
        if ticket is not None:
            body["ticket"] = ticket
        return self.request("POST", "/api/v1/runs", body)


def as_postgres_user():
    """initdb and postgres refuse root: as root they run as nobody."""
    if os.geteuid() != 0:
        return None
    nobody = pwd.getpwnam("nobody")

    def drop():
        os.setgid(nobody.pw_gid)
        os.setgroups([])
        os.setuid(nobody.pw_uid)
    return drop, nobody


class Postgres:
    """A throw-away cluster in a temporary folder, on a unix socket there; gone at stop(). Tests
    run it without fsync; a benchmark asks for it as a real server runs."""

    def __init__(self, fsync=False):
        self.folder = tempfile.mkdtemp(prefix="mipo-pg-")
        user = as_postgres_user()
        self.drop = user[0] if user else None
        if user:
            os.chown(self.folder, user[1].pw_uid, user[1].pw_gid)
        self.data = os.path.join(self.folder, "data")
        self.run([PG_BIN + "/initdb", "-D", self.data, "-U", "mipo", "--auth=trust",
                  "--no-sync", "-E", "UTF8"])
        self.run([PG_BIN + "/pg_ctl", "-D", self.data, "-w", "-l",
                  os.path.join(self.folder, "log"), "-o",
                  f"-k {self.folder} -c listen_addresses='' -c fsync={'on' if fsync else 'off'}",
                  "start"])
        self.url = f"postgresql:///postgres?host={self.folder}&user=mipo"

    def run(self, command):
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, preexec_fn=self.drop)

    def query(self, sql):
        psql = PG_BIN + "/psql" if os.path.exists(PG_BIN + "/psql") else "psql"
        out = subprocess.run([psql, "-At", "-h", self.folder, "-U", "mipo", "-d", "postgres",
                              "-c", sql],
                             check=True, capture_output=True, text=True).stdout
        return [line.split("|") for line in out.splitlines()]

    def stop(self):
        try:
            self.run([PG_BIN + "/pg_ctl", "-D", self.data, "-m", "immediate", "stop"])
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


def raw_exchange(port, data, wait=10):
    """Sends `data` on a fresh connection and reads until the server closes it or `wait`
    seconds pass; returns (what came back, seconds until the close or None)."""
    sock = socket.create_connection(("127.0.0.1", port))
    sock.settimeout(wait)
    start = time.monotonic()
    got = b""
    try:
        sock.sendall(data)
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return got, time.monotonic() - start
            got += chunk
    except (socket.timeout, ConnectionResetError, BrokenPipeError):
        return got, None if not got else time.monotonic() - start
    finally:
        sock.close()
