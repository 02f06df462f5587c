"""mipo-scores when its database fails under it, each attack its own fixture: the SQLite file
deleted or replaced under a running server, a database or folder it cannot write, the daily
secret after the database is lost, a PostgreSQL that stops answering (a stopped backend, a
proxy that stops forwarding or never answers), and two servers claiming one name at once.
usage: db_failures.py SERVER SIM SOURCE_DIR sqlite|postgresql"""
import concurrent.futures
import os
import secrets
import shutil
import signal
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scores_lib as lib  # noqa: E402

SERVER, SIM, SOURCE, KIND = sys.argv[1:5]
SKIP = 77
failures = lib.failures
checked = lib.checked
check = lib.check


# As root, permissions stop nobody: the servers run as nobody then, as the database's owner
# would on a real host.
USER = lib.as_postgres_user()
ADMIN = "a-moderators-token-of-the-tests"
work = tempfile.mkdtemp(prefix="mipo-db-failures-")
os.chmod(work, 0o755)


def folder(name):
    path = os.path.join(work, name)
    os.mkdir(path)
    if USER:
        os.chown(path, USER[1].pw_uid, USER[1].pw_gid)
    return path


class Server(lib.Server):
    def start(self):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [self.program, "--db", self.db, "--listen", "127.0.0.1:0"] + self.options,
            stdout=subprocess.PIPE, stderr=self.log, text=True, env=self.env,
            preexec_fn=USER[0] if USER else None)
        line = self.process.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            raise RuntimeError("the server did not start: " + line + self.stderr())
        self.port = int(line.rsplit(":", 1)[1])

    def daily(self):
        status, body = self.request("GET", "/api/v1/daily")
        check(status == 200, "the daily seeds answer", body)
        return body

    def ticket(self, name, token):
        return self.request("POST", "/api/v1/tickets",
                            {"name": name, "token": token, "difficulty": 1})


def refused(db, *options, wait=20):
    """(exit status, standard error, seconds) of a server that should not start; a server that
    starts anyway is stopped and counts as status None."""
    start = time.monotonic()
    process = subprocess.Popen([SERVER, "--db", db, "--listen", "127.0.0.1:0"] + list(options),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               preexec_fn=USER[0] if USER else None)
    try:
        out, err = process.communicate(timeout=wait)
        return process.returncode, err, time.monotonic() - start
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        return None, err, time.monotonic() - start


play_seeds = iter(range(100, 100000))


def another():
    """A play of its own every time: the server takes a copy in other bytes as the same play."""
    seed = next(play_seeds)
    return lib.as_game(lib.record(SIM, os.path.join(work, f"rec{seed}"), seed,
                                  lib.session_keys(700)))


def token():
    return secrets.token_hex(32)


if KIND == "sqlite":
    # --- the file deleted, then replaced, under a running server ---
    for attack in ("deleted", "replaced"):
        here = folder(attack)
        db = os.path.join(here, "scores.sqlite")
        server = Server(SERVER, db, "--rate", "0", "--admin-token", ADMIN)
        me, first = token(), another()
        status, body = server.submit("Mia", first, me)
        check(status == 200, f"{attack}: a submission before", body)
        if attack == "deleted":
            os.link(db, os.path.join(here, "kept.sqlite"))
            os.remove(db)
        else:
            # A backup put in its place with mv: another file at the same path.
            shutil.copy(db, os.path.join(here, "backup.sqlite"))
            os.replace(os.path.join(here, "backup.sqlite"), db)
        # Its only copy is in the lost file: "kept before" would make the game drop it.
        for what, answer in [("a new submission", lambda: server.submit("Mia", another(), me)),
                             ("a new name", lambda: server.submit("Ann", another(), token())),
                             ("the same replay again", lambda: server.submit("Mia", first, me)),
                             ("a ticket", lambda: server.ticket("Mia", me)),
                             ("a moderator's step", lambda: server.request(
                                 "POST", "/api/v1/admin/names/stop", {"name": "Mia", "why": "x"},
                                 headers={"Authorization": "Bearer " + ADMIN}))]:
            status, body = answer()
            check(status == 503 and "restart" in body.get("error", ""),
                  f"{attack}: {what} is 503", (status, body))
        status, board = server.request("GET", "/api/v1/boards/free/1")
        check(status == 200 and [e["name"] for e in board["entries"]] == ["Mia"],
              f"{attack}: the boards still read from the open file", (status, board))
        check("restart" in server.stderr(), f"{attack}: the log says so", server.stderr()[-400:])
        if attack == "deleted":
            # The same file back at its path: nothing was lost, and it takes submissions again.
            os.link(os.path.join(here, "kept.sqlite"), db)
            status, body = server.submit("Mia", another(), me)
            check(status == 200, "deleted: the same file put back takes again", (status, body))
        check(server.stop() == 0, f"{attack}: SIGTERM: exit 0")

    # --- a database it cannot write: no start, rather than a 500 for every submission ---
    here = folder("readonly")
    db = os.path.join(here, "scores.sqlite")
    server = Server(SERVER, db)
    check(server.stop() == 0, "read-only: the database made")
    for what, db_mode, folder_mode, target in [
            ("a read-only file", 0o444, 0o755, db),
            ("a read-only folder", 0o644, 0o555, db),
            ("a new file in a read-only folder", 0o644, 0o555, os.path.join(here, "new.sqlite"))]:
        os.chmod(db, db_mode)
        os.chmod(here, folder_mode)
        status, err, _ = refused(target)
        check(status == 1 and "cannot write" in err, f"{what}: refuses to start, exit 1",
              (status, err))
        os.chmod(here, 0o755)
        os.chmod(db, 0o644)
    server = Server(SERVER, db)
    check(server.submit("Mia", another(), token())[0] == 200, "read-only: writable again, it takes")
    check(server.stop() == 0, "read-only: SIGTERM: exit 0")

    # --- the daily secret outlives the database ---
    here = folder("secret")
    db = os.path.join(here, "scores.sqlite")
    secret_file = os.path.join(here, "scores.daily-secret")
    server = Server(SERVER, db)
    seeds = server.daily()["seeds"]
    check(server.submit("Mia", another(), token())[0] == 200, "secret: a submission")
    check(server.stop() == 0, "secret: SIGTERM: exit 0")
    mode = os.stat(secret_file).st_mode
    written = open(secret_file).read()
    check(stat.S_IMODE(mode) == 0o600 and len(written.strip()) == 64,
          "the secret file beside the database, 0600", (oct(mode), written))
    for name in os.listdir(here):
        if name.startswith("scores.sqlite"):
            os.remove(os.path.join(here, name))
    server = Server(SERVER, db)
    status, board = server.request("GET", "/api/v1/boards/free/1")
    check(status == 200 and board["entries"] == [], "secret: the boards are gone", board)
    check(server.daily()["seeds"] == seeds, "the day's seeds after the database is lost")
    check(server.stop() == 0, "secret: SIGTERM: exit 0")
    check(open(secret_file).read() == written, "the secret file is never rewritten")
    # A database from before the file: its secret is carried into a new file.
    os.remove(secret_file)
    with sqlite3.connect(db) as connection:
        connection.execute("UPDATE settings SET value = ? WHERE key = 'daily_secret'",
                           ("ab" * 32,))
    server = Server(SERVER, db)
    carried = server.daily()["seeds"]
    check(server.stop() == 0, "secret: SIGTERM: exit 0")
    check(open(secret_file).read().strip() == "ab" * 32 and carried != seeds,
          "the database's secret is carried into the file", open(secret_file).read())
    # The file names the secret from then on: a database that says otherwise is put right.
    with sqlite3.connect(db) as connection:
        connection.execute("UPDATE settings SET value = ? WHERE key = 'daily_secret'",
                           ("cd" * 32,))
    server = Server(SERVER, db)
    check(server.daily()["seeds"] == carried, "the file's secret wins over the database's")
    check(server.stop() == 0, "secret: SIGTERM: exit 0")
    elsewhere = os.path.join(here, "named.secret")
    server = Server(SERVER, db, "--daily-secret-file", elsewhere)
    check(server.daily()["seeds"] == carried and open(elsewhere).read().strip() == "ab" * 32,
          "--daily-secret-file: written from the database's")
    check(server.stop() == 0, "secret: SIGTERM: exit 0")
    for what, text in [("empty", ""), ("short", "ab" * 31 + "\n"), ("not hex", "zz" * 32 + "\n"),
                       ("two lines", "ab" * 32 + "\n" + "ab" * 32 + "\n")]:
        with open(elsewhere, "w") as out:
            out.write(text)
        status, err, _ = refused(db, "--daily-secret-file", elsewhere)
        check(status == 1 and "daily secret" in err, f"a secret file {what}: refuses to start",
              (status, err))
    os.remove(elsewhere)
    os.mkdir(elsewhere)
    status, err, _ = refused(db, "--daily-secret-file", elsewhere)
    check(status == 1 and "daily secret" in err, "a secret file that is a folder: refuses",
          (status, err))


class Proxy:
    """TCP on 127.0.0.1 to PostgreSQL's unix socket. stall() stops forwarding either way on
    every connection, as a network that drops everything; with `answer` false it takes
    connections and never says a word."""

    def __init__(self, unix_path, answer=True):
        self.unix_path, self.answer = unix_path, answer
        self.stalled = threading.Event()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.held = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(client)
            if not self.answer:
                continue
            upstream = socket.socket(socket.AF_UNIX)
            upstream.connect(self.unix_path)
            self.held.append(upstream)
            for a, b in ((client, upstream), (upstream, client)):
                threading.Thread(target=self.pump, args=(a, b), daemon=True).start()

    def pump(self, source, sink):
        try:
            while True:
                while self.stalled.is_set():
                    time.sleep(0.02)
                data = source.recv(65536)
                if not data:
                    break
                while self.stalled.is_set():
                    time.sleep(0.02)
                sink.sendall(data)
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        for held in self.held:
            held.close()


def timed(call, what):
    start = time.monotonic()
    status, body = call()
    took = time.monotonic() - start
    print(f"{what}: {status} in {took:.2f} s", flush=True)
    return status, body, took


if KIND == "postgresql":
    if not os.path.exists(lib.PG_BIN + "/initdb"):
        print("no PostgreSQL programs: skipped")
        sys.exit(SKIP)
    pg = lib.Postgres()
    TIMEOUT = 2
    timeouts = ["--db-timeout", str(TIMEOUT), "--db-connect-timeout", str(TIMEOUT)]
    try:
        # --- a stopped backend: an error within the timeout, then a new connection ---
        server = Server(SERVER, pg.url, "--rate", "0", *timeouts)
        check(server.request("GET", "/api/v1/boards/free/1")[0] == 200, "stalled: a board")

        def backend():
            rows = pg.query("SELECT pid FROM pg_stat_activity WHERE backend_type = "
                            "'client backend' AND pid <> pg_backend_pid() "
                            "ORDER BY backend_start DESC LIMIT 1")
            return int(rows[0][0])
        names = iter(range(1000))
        # A submission asks several times: after its first look times out, the rest go on a new
        # connection, and it may well be taken.
        for what, call, answers in [
                # A board not yet asked for: one asked for is answered from memory for 2 s.
                ("a board", lambda: server.request("GET", "/api/v1/boards/free/2"), (500,)),
                ("a submission", lambda: server.submit(f"S{next(names)}", another(), token()),
                 (200, 500)),
                ("a ticket", lambda: server.ticket(f"T{next(names)}", token()), (500,))]:
            stopped = backend()
            os.kill(stopped, signal.SIGSTOP)
            try:
                status, body, took = timed(call, f"a stopped backend, {what}")
                check(status in answers and took < TIMEOUT + 2.5,
                      f"a stopped backend: {what} answers within the timeout",
                      (status, body, took))
                status, body, took = timed(call, f"then {what}")
                check(status == 200, f"a stopped backend: {what} on a new connection",
                      (status, body, took))
            finally:
                os.kill(stopped, signal.SIGCONT)
        check(server.stop() == 0, "stalled: SIGTERM: exit 0")

        # --- a network that stops forwarding, and one that never answers ---
        socket_path = os.path.join(pg.folder, ".s.PGSQL.5432")
        proxy = Proxy(socket_path)
        through = f"postgresql://mipo@127.0.0.1:{proxy.port}/postgres?sslmode=disable"
        server = Server(SERVER, through, "--rate", "0", *timeouts)
        check(server.request("GET", "/api/v1/boards/free/1")[0] == 200, "proxied: a board")
        proxy.stalled.set()
        for what, call in [("a board", lambda: server.request("GET", "/api/v1/boards/free/3")),
                           ("a submission", lambda: server.submit("Net", another(), token()))]:
            status, body, took = timed(call, f"a stalled network, {what}")
            # A reconnection waits out its own timeout too.
            check(status in (500, 503) and took < 2 * TIMEOUT + 2.5,
                  f"a stalled network: {what} answers an error within the timeouts",
                  (status, body, took))
        proxy.stalled.clear()
        # A connection that failed is not tried again for a second.
        net = token()
        for attempt in range(10):
            status, body = server.submit("Net", another(), net)
            if status == 200:
                break
            time.sleep(0.5)
        check(status == 200 and attempt <= 4, "the network back: submissions taken again",
              (status, body, attempt))
        check(server.stop() == 0, "proxied: SIGTERM: exit 0")
        proxy.close()
        silent = Proxy(socket_path, answer=False)
        status, err, took = refused(
            f"postgresql://mipo@127.0.0.1:{silent.port}/postgres?sslmode=disable", *timeouts)
        print(f"a database that never answers: exit {status} in {took:.2f} s", flush=True)
        check(status == 1 and took < TIMEOUT + 3, "a database that never answers: exit 1 in time",
              (status, err, took))
        silent.close()

        # --- two servers, one name, one token, at the same moment: one owner ---
        one = Server(SERVER, pg.url, "--rate", "0")
        two = Server(SERVER, pg.url, "--rate", "0")
        statuses = {"submissions": [], "tickets": []}
        start = threading.Barrier(2)

        def at_once(call):
            start.wait()
            return call()[0]
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            for trial in range(40):
                for kind in statuses:
                    mine, name = token(), f"R{kind[0]}{trial}"
                    if kind == "submissions":
                        calls = [lambda s=s, t=another(): s.submit(name, t, mine)
                                 for s in (one, two)]
                    else:
                        calls = [lambda s=s: s.ticket(name, mine) for s in (one, two)]
                    statuses[kind] += [f.result() for f in
                                       [pool.submit(at_once, c) for c in calls]]
        for kind, got in statuses.items():
            check(got == [200] * 80, f"two servers racing one name's {kind}: all 200",
                  {s: got.count(s) for s in set(got)})
        check(pg.query("SELECT COUNT(*) FROM players WHERE name LIKE 'R%'") == [["80"]],
              "one player a name")
        for server in (one, two):
            check(server.stop() == 0, "racing: SIGTERM: exit 0")

        # --- the daily secret's file, when it is given, outlives the database ---
        secret_file = os.path.join(folder("pg"), "pg.daily-secret")
        server = Server(SERVER, pg.url, "--daily-secret-file", secret_file)
        seeds = server.daily()["seeds"]
        check(server.stop() == 0, "pg secret: SIGTERM: exit 0")
        pg.query("DROP SCHEMA public CASCADE; CREATE SCHEMA public")
        server = Server(SERVER, pg.url, "--daily-secret-file", secret_file)
        check(server.daily()["seeds"] == seeds, "PostgreSQL: the seeds after the database is lost")
        check(server.stop() == 0, "pg secret: SIGTERM: exit 0")
        server = Server(SERVER, pg.url)
        check(server.daily()["seeds"] == seeds, "a server without the file takes the database's")
        check("--daily-secret-file" in server.stderr(), "and is told of the file",
              server.stderr()[-300:])
        check(server.stop() == 0, "pg secret: SIGTERM: exit 0")
    finally:
        pg.stop()

shutil.rmtree(work, ignore_errors=True)
if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print(f"ok: {checked[0]} checks")
