"""The real mipo-scores over HTTP on 127.0.0.1, on a temporary SQLite file or a throw-away
PostgreSQL: genuine and forged replays, the limits, the names, the tokens, the daily board,
restarts, kill -9 and SIGTERM.
usage: scores_server.py SERVER SIM SOURCE_DIR sqlite|postgresql"""
import concurrent.futures
import hashlib
import os
import re
import signal
import socket
import sqlite3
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
check = lib.check


work = tempfile.mkdtemp(prefix="mipo-scores-test-")
if KIND == "postgresql":
    if not os.path.exists(lib.PG_BIN + "/initdb"):
        print("no PostgreSQL programs: skipped")
        sys.exit(SKIP)
    pg = lib.Postgres()
    DB = pg.url

    def query(sql):
        return pg.query(sql)
else:
    pg = None
    DB = os.path.join(work, "scores.sqlite")

    def query(sql):
        with sqlite3.connect(DB, timeout=30) as connection:
            return [[str(v) for v in row] for row in connection.execute(sql).fetchall()]


def record(seed, frames, difficulty=1, n=[0]):
    """A session as the game would send it (the simulator's own go on the tool board)."""
    n[0] += 1
    return lib.as_game(lib.record(SIM, os.path.join(work, f"rec{n[0]}"), seed,
                                  lib.session_keys(frames, difficulty)))


def recount():
    """The counts of each score on the boards again, after rows were changed by hand."""
    query("DELETE FROM best_scores")
    query("INSERT INTO best_scores (board, difficulty, score, names) SELECT board, difficulty, "
          "score, COUNT(*) FROM best GROUP BY board, difficulty, score")


def another(n, frames=700):
    """A play of its own (one play is one entry, whatever its bytes): seed 5000 + n."""
    return record(5000 + n, frames)


def replace(text, old, new):
    assert old in text, old
    return text.replace(old, new, 1)


two_runs = open(os.path.join(SOURCE, "tests/replays/two-runs.replay")).read()
# Played with key events in the browser build, in headless chromium.
from_page = open(os.path.join(SOURCE, "tests/replays/page.replay")).read()
fresh = record(9, 1300)
daily_free = record(12345, 700)
# An hour of play: a verifier is busy with one for a while.
long_ones = [record(77 + i, 60 * 60 * 60) for i in range(8)]

if KIND == "sqlite":
    # mipo-scores verify: one file offline, its exit status by the table.
    def verify_file(name, text):
        path = os.path.join(work, name)
        if text is not None:
            with open(path, "w") as out:
                out.write(text)
        return subprocess.run([SERVER, "verify", path], capture_output=True, text=True,
                              timeout=60)
    os.mkdir(os.path.join(work, "a-folder.replay"))
    os.mkfifo(os.path.join(work, "a-pipe.replay"))  # nobody writes: reading it would wait forever
    for name, text, want, said in [
            ("genuine.replay", two_runs, 0, "best score 224"),
            ("higher.replay", replace(two_runs, "score 224", "score 225"), 1, "does not match"),
            ("rules.replay", replace(two_runs, "# version 1\n", "# version 1\n# rules 2\n"), 1,
             "this server plays rules 1"),
            ("long.replay", replace(replace(two_runs, "# frames 670\n", "# frames 432001\n"),
                                    "\n83\n", "\n431414\n"), 1, "too long"),
            ("garbled.replay", "# mipo replay\nnonsense\n", 2, "garbled.replay"),
            ("empty.replay", "", 2, "empty.replay"),
            ("missing.replay", None, 2, "cannot read"),
            ("a-folder.replay", None, 2, "a-folder.replay"),
            ("a-pipe.replay", None, 2, "cannot read")]:
        done = verify_file(name, text)
        check(done.returncode == want, f"verify {name}: exit {want}",
              f"got {done.returncode}: {done.stderr}")
        check(said in (done.stdout if want == 0 else done.stderr), f"verify {name} says '{said}'",
              done.stdout + done.stderr)
    # The same options from a config file; a bad one stops the start.
    config = os.path.join(work, "scores.conf")
    with open(config, "w") as out:
        out.write("# a test\nrate = 1\n  timeout=3  \n")
    configured = lib.Server(SERVER, os.path.join(work, "config.sqlite"), "--config", config)
    statuses = [configured.request("POST", "/api/v1/runs", {})[0] for _ in range(2)]
    check(statuses == [400, 429], "options from --config", statuses)
    check(configured.stop() == 0, "SIGTERM: exit 0")
    with open(config, "w") as out:
        out.write("rate = lots\n")
    done = subprocess.run([SERVER, "--config", config], capture_output=True, text=True)
    check(done.returncode == 2 and "scores.conf:1" in done.stderr, "a bad config line: exit 2",
          done.stderr)
    # --site: the browser build under /play/, and the page's links watch replays there.
    site = os.path.join(work, "site")
    os.mkdir(site)
    with open(os.path.join(site, "index.html"), "w") as out:
        out.write("the game's page")
    served = lib.Server(SERVER, os.path.join(work, "site.sqlite"), "--site", site)
    status, body = served.submit("Site", two_runs)
    status, page = served.request("GET", "/play/index.html")
    check(status == 200 and page == "the game's page", "--site serves the folder under /play/")
    status, page = served.request("GET", "/")
    check(f'href="/play/?replay=/api/v1/replays/{body["id"]}"' in page, "a watch link", page)
    check(served.stop() == 0, "SIGTERM: exit 0")
    # A server that cannot start says why in one line of its own and exits 1.
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    start_db = os.path.join(work, "start.sqlite")
    for options, said in [
            (["--db", os.path.join(work, "no-folder", "x.sqlite")], "cannot open the database"),
            (["--db", start_db, "--site", config], "cannot serve " + config),
            (["--db", start_db, "--listen", "127.0.0.1:%d" % busy.getsockname()[1]],
             "cannot listen on 127.0.0.1:%d" % busy.getsockname()[1])]:
        done = subprocess.run([SERVER] + options, capture_output=True, text=True, timeout=60)
        check(done.returncode == 1 and done.stderr.startswith("mipo-scores: " + said) and
              done.stderr.count("\n") == 1 and done.stdout == "",
              f"{options[-1]}: exit 1, '{said}'", f"{done.returncode}: {done.stderr}")
    busy.close()

server = lib.Server(SERVER, DB, "--rate", "10000", "--timeout", "2")
tokens = {}
try:
    # --- genuine, duplicate, tokens ---
    status, mia = server.submit("Mia", two_runs)
    check(status == 200, "the committed replay is taken", mia)
    check(re.fullmatch(r"[0-9a-f]{64}", mia.get("token", "")), "a first submission claims the name")
    check([(r["run"], r["difficulty"], r["score"], r["place"]) for r in mia["runs"]] ==
          [(1, 1, 224, 1), (2, 2, 146, 1)], "the played runs and their places", mia)
    check(mia["daily"] is None and mia["duplicate"] is False, "not daily, not a duplicate", mia)
    token = mia["token"]
    status, again = server.submit("Mia", two_runs, token)
    check(status == 200 and again["duplicate"] is True and again["runs"] == mia["runs"]
          and "token" not in again, "the same replay again is a duplicate", again)
    check(query("SELECT COUNT(*) FROM replays") == [["1"]], "a duplicate adds nothing")
    status, body = server.submit("Mia", fresh)
    check(status == 403 and "is taken" in body.get("error", ""), "no token: 403", body)
    status, body = server.submit("Mia", fresh, "0" * 64)
    check(status == 403, "a wrong token: 403", body)
    status, body = server.submit("Mia", fresh, token)
    check(status == 200 and not body["duplicate"], "the right token: taken", body)
    check(query("SELECT COUNT(*) FROM players WHERE token_hash = '%s'" % token) == [["0"]],
          "the token itself is never stored")
    status, body = server.submit("Page", from_page)
    check(status == 200 and [(r["difficulty"], r["score"]) for r in body["runs"]] == [(1, 2357)],
          "a session played in the browser page is taken", body)
    # A first claim may bring its own token (the game keeps it before sending); one that is not
    # 64 lowercase hex digits is replaced by the server's.
    own = "ab" * 32
    status, body = server.submit("Own", another(1), own)
    check(status == 200 and body.get("token") == own, "a proposed token is the name's", body)
    status, body = server.submit("Own", another(2), own)
    check(status == 200 and "token" not in body, "and is taken with the next run", body)
    for odd in ["AB" * 32, "ab" * 31, "../" * 22, "ab" * 32 + "\n"]:
        status, body = server.submit("Odd", another(10 + len(odd) % 10), odd)
        check(status == 200 and re.fullmatch(r"[0-9a-f]{64}", body.get("token", "")) and
              body["token"] != odd, "an odd proposed token gets the server's: %r" % odd, body)
        query("DELETE FROM runs WHERE replay_id = '%s'" % body["id"])
        query("DELETE FROM replays WHERE id = '%s'" % body["id"])
        query("DELETE FROM best WHERE name = 'Odd'")
        query("DELETE FROM players WHERE name = 'Odd'")
        recount()

    # --- forgeries: every one refused with its reason; the scores are the played ones ---
    status, forger = server.submit("Forger", another(3))
    forger_token = forger.get("token")
    run1, run2 = "# run 1 difficulty 1 score 224\n", "# run 2 difficulty 2 score 146\n"
    check1200 = fresh.index("# check 1200 ") + len("# check 1200 ")

    def flip_1200(text):
        return text[:check1200] + ("1" if text[check1200] == "0" else "0") + text[check1200 + 1:]

    def drop_check_600(text):
        at = text.index("# check 600 ")
        return text[:at] + text[text.index("\n", at) + 1:]

    forgeries = [
        # (name, base, edit, status, said)
        ("a higher score", two_runs, lambda t: replace(t, run1, run1.replace("224", "225")), 422,
         "does not match"),
        ("another difficulty", two_runs, lambda t: replace(t, run1, run1.replace("1 score", "4 score")),
         422, "does not match"),
        ("a run left out", two_runs, lambda t: replace(t, run2, ""), 422, "does not match"),
        ("a run added", two_runs, lambda t: replace(t, run2, run2 + "# run 3 difficulty 1 score 10\n"),
         422, "does not match"),
        ("the run lines swapped", two_runs, lambda t: replace(t, run1 + run2, run2 + run1), 400,
         "bad run line"),
        ("one frame more", two_runs, lambda t: replace(t, "# frames 670\n", "# frames 671\n"), 422,
         "ends at frame 670, its header says 671"),
        ("one frame more and 999999", two_runs,
         lambda t: replace(replace(t, "# frames 670\n", "# frames 671\n"), run1,
                           "# run 1 difficulty 4 score 999999\n"), 422, "does not match"),
        ("one frame fewer", two_runs, lambda t: replace(t, "# frames 670\n", "# frames 669\n"), 400,
         "the keys cover 671"),
        ("keys that end early", two_runs, lambda t: replace(t, "54\n1 X\n", ""), 400,
         "the keys cover 616"),
        ("keys past the quitting frame", two_runs, lambda t: t + "5\n", 400, "the keys cover 676"),
        ("another file version", two_runs, lambda t: replace(t, "# version 1\n", "# version 2\n"),
         422, "file version 2"),
        ("other rules", two_runs, lambda t: replace(t, "# version 1\n", "# version 1\n# rules 2\n"),
         422, "made by rules 2; this server plays rules 1"),
        ("over two hours", two_runs,
         lambda t: replace(replace(t, "# frames 670\n", "# frames 432001\n"), "\n83\n", "\n431414\n"),
         422, "too long"),
        ("not a replay", two_runs, lambda t: "hello", 400, "not a mipo replay"),
        ("another seed, the same scores", two_runs,
         lambda t: replace(t, "# seed 1908147485\n", "# seed 1908147486\n"), 200, ""),
        ("a higher starting high score", two_runs,
         lambda t: replace(t, "# highscore 0\n", "# highscore 999999\n"), 200, ""),
        ("recorded: a higher starting high score", fresh,
         lambda t: replace(t, "# highscore 0\n", "# highscore 5\n"), 422, "diverges at frame 0"),
        ("recorded: another seed", fresh, lambda t: replace(t, "# seed 9\n", "# seed 10\n"), 422,
         "diverges at frame 600"),
        ("recorded: a check's hash", fresh, flip_1200, 422, "diverges at frame 1200"),
        ("recorded: a check left out", fresh, drop_check_600, 400, "bad check line"),
        ("recorded: its checks taken out", fresh, lambda t: t[:t.index("# check 0 ")], 200, ""),
    ]
    for name, base, edit, want, said in forgeries:
        status, body = server.submit("Forger", edit(base), forger_token)
        check(status == want, f"forgery '{name}': {want}", f"got {status} {body}")
        if want != 200:
            check(said in body.get("error", "") and "\n" not in body["error"],
                  f"forgery '{name}' says '{said}'", body)
        else:
            check(all(r["score"] != 999999 for r in body["runs"]), f"'{name}': played scores")
    check(query("SELECT MAX(score) FROM runs") != [["999999"]], "no forged score is kept")

    # --- names: the rule, and escaping on the page all the same ---
    for name, want in [("a-b_c 9", 200), ("Z" * 16, 200), ("Z" * 17, 400), ("", 400),
                       (" Mia", 400), ("Mia ", 400), ('Mia"', 400), ("<b>Mia</b>", 400),
                       ("O'Brien", 400), ("Élodie", 400), ("Mia\n", 400), ("a&b", 400)]:
        status, body = server.submit(name, another(20 + len(name) * 7 + ord(name[:1] or "x")))
        check(status == want, f"the name {name!r}: {want}", body)
    status, body = server.request("POST", "/api/v1/runs", {"name": 5, "replay": two_runs})
    check(status == 400, "a name that is not a string: 400", body)
    status, body = server.request("POST", "/api/v1/runs", b"{not json")
    check(status == 400, "a body that is not JSON: 400", body)
    status, body = server.request("POST", "/api/v1/runs",
                                  b'{"name": "X", "replay": "# mipo replay\\n\xff\xfe"}')
    check(status == 400 and "error" in body, "bytes that are not UTF-8: 400", body)
    status, body = server.submit("X", replace(two_runs, "83\n", "83 \u00e9\u202e\n"))
    check(status == 400 and "unknown key" in body.get("error", ""),
          "a replay with odd characters: 400, said in valid JSON", body)
    # A name that slipped past the rule (an older server, a hand-edited database) is still
    # escaped on the page.
    hostile = "<script>x</script>\"'&"
    query("INSERT INTO players (name, token_hash, created) VALUES ('%s', 'x', 0)" %
          hostile.replace("'", "''"))
    query("INSERT INTO replays (id, text, name, submitted, seed, daily) VALUES "
          "('%s', 'x', '%s', 0, 0, NULL)" % ("f" * 64, hostile.replace("'", "''")))
    query("INSERT INTO runs (replay_id, run, difficulty, score, daily) VALUES ('%s', 1, 3, 5, 0)"
          % ("f" * 64))
    query("INSERT INTO best (board, difficulty, name, score, submitted, replay_id, run) VALUES "
          "('free', 3, '%s', 5, 0, '%s', 1)" % (hostile.replace("'", "''"), "f" * 64))
    recount()
    status, page = server.request("GET", "/")
    check(status == 200 and "<script>" not in page and
          "&lt;script&gt;x&lt;/script&gt;&quot;&#39;&amp;" in page, "names escaped on the page")
    check("/api/v1/replays/" + mia["id"] in page, "the page links the replays")
    status, text = server.request("GET", "/api/v1/replays/" + mia["id"])
    # As the game writes it: the file had no rules line, so it was made by the first rules.
    check(status == 200 and text == replace(two_runs, "# version 1\n", "# version 1\n# rules 1\n"),
          "the replay comes back in the game's own form", text)
    status, body = server.request("GET", "/api/v1/replays/" + "0" * 64)
    check(status == 404, "an unknown replay: 404", body)
    for path in ["/api/v1/boards/all/0", "/api/v1/boards/all/5", "/api/v1/boards/weekly/1"]:
        status, body = server.request("GET", path)
        check(status == 404, f"{path}: 404", body)

    # --- the daily board ---
    status, daily = server.request("GET", "/api/v1/daily")
    check(status == 200 and sorted(daily["seeds"]) == ["1", "2", "3", "4"], "the daily seeds", daily)
    today = daily["date"]
    todays = record(daily["seeds"]["2"], 700, difficulty=2)
    status, body = server.submit("Daily", todays)
    check(status == 200 and body["daily"] == today and body["runs"][0]["daily_place"] == 1,
          "today's seed for its difficulty counts", body)
    daily_token = body.get("token")
    status, body = server.submit("Daily", record(daily["seeds"]["2"], 700, difficulty=1),
                                 daily_token)
    check(status == 200 and body["daily"] is None, "today's seed of another difficulty does not",
          body)
    status, body = server.submit("Daily", record(daily["seeds"]["2"] + 1, 700, difficulty=2),
                                 daily_token)
    check(status == 200 and body["daily"] is None, "another seed does not", body)
    status, board = server.request("GET", "/api/v1/boards/daily/2")
    check(status == 200 and board["date"] == today and
          [e["name"] for e in board["entries"]] == ["Daily"], "the daily board", board)
    status, board = server.request("GET", "/api/v1/boards/daily/1")
    check(status == 200 and board["entries"] == [], "nothing on another day's board", board)

    # --- places: each name's best once a board, and where the board shows it ---
    for name, text in [("Placed", another(4, 1300)), ("Placed", another(5)),
                       ("Behind", another(6, 1300))]:
        status, body = server.submit(name, text, tokens.get(name))
        tokens.setdefault(name, body.get("token"))
        check(status == 200, f"{name} is taken", body)
        placed = [r for r in body["runs"] if r["place"] is not None]
        check(len({r["difficulty"] for r in placed}) == len(placed),
              "at most one placed run a difficulty", body)
        for run in placed:
            entries = server.request("GET", f"/api/v1/boards/all/{run['difficulty']}")[1]["entries"]
            entry = entries[run["place"] - 1]
            check(entry["name"] == name and entry["score"] == run["score"] and
                  entry["place"] == run["place"], "a run's place is where the board has it",
                  (run, entries[:5]))
        best = {}
        for run in body["runs"]:
            best[run["difficulty"]] = max(best.get(run["difficulty"], -1), run["score"])
        for run in placed:
            check(run["score"] == best[run["difficulty"]], "the placed run is the best", body)
    # A tie goes to the earlier submission: Behind's equal score ranks after Mia's.
    entries = server.request("GET", "/api/v1/boards/all/1")[1]["entries"]
    names = [e["name"] for e in entries if e["score"] == 601]
    check(names.index("Mia") < names.index("Behind"), "ties: the earlier first", entries)

    # --- two servers on one database at once: a name goes to one claim, a replay counts once ---
    twin = lib.Server(SERVER, DB, "--rate", "10000")
    with concurrent.futures.ThreadPoolExecutor(16) as pool:
        # Each name claimed on both servers at once, by two sessions.
        claims = [pool.submit((server, twin)[i % 2].submit, f"Twice{i // 2}",
                              another(200 + i)) for i in range(16)]
        same = another(250)
        copies = [pool.submit((server, twin)[i % 2].submit, f"Same{i}", same) for i in range(6)]
        claims, copies = [f.result() for f in claims], [f.result() for f in copies]
    for n in range(8):
        pair = claims[2 * n:2 * n + 2]
        check(sorted(status for status, _ in pair) == [200, 403] and
              all("token" in body for status, body in pair if status == 200) and
              all(body.get("error") == f"the name Twice{n} is taken: send its token"
                  for status, body in pair if status == 403),
              "two claims of one name at once: one has it, the other 403", pair)
    check(all(status == 200 for status, _ in copies) and
          sum(not body["duplicate"] for _, body in copies) == 1 and
          len({body["name"] for _, body in copies}) == 1,
          "one replay sent at once under six names: kept once, the rest duplicates", copies)
    check(query("SELECT COUNT(*) FROM players WHERE name LIKE 'Same%'") == [["1"]],
          "a duplicate claims no name", query("SELECT name FROM players"))
    check(twin.stop() == 0, "SIGTERM: exit 0")

    # --- a database that fails: 500 and nothing half kept, the page still up ---
    query("ALTER TABLE runs RENAME TO runs_away")
    query("ALTER TABLE best RENAME TO best_away")
    time.sleep(2.1)  # the boards kept in memory are stale by then
    down = "the database is not answering"
    status, body = server.request("GET", "/api/v1/boards/all/1")
    check(status == 500 and body.get("error") == down, "a board the database cannot give: 500",
          body)
    status, body = server.submit("Down", another(260))
    check(status == 500 and body.get("error") == down, "a submission it cannot keep: 500", body)
    status, page = server.request("GET", "/")
    check(status == 200 and "no scores yet" in page, "the page shows empty boards", page)
    query("ALTER TABLE runs_away RENAME TO runs")
    query("ALTER TABLE best_away RENAME TO best")
    check(query("SELECT COUNT(*) FROM players WHERE name = 'Down'") == [["0"]] and
          query("SELECT COUNT(*) FROM replays WHERE name = 'Down'") == [["0"]],
          "nothing of the failed submission is kept")
    status, body = server.submit("Down", another(260))
    check(status == 200 and not body["duplicate"], "taken once the database is back", body)

    # --- limits: a huge body, a slow client ---
    head = (b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            b"Content-Length: 104857600\r\n\r\n")
    got, _ = lib.raw_exchange(server.port, head + b"{" * 65536)
    check(got.startswith(b"HTTP/1.1 413"), "a 100 MB body: 413 before it is read", got[:80])
    got, closed = lib.raw_exchange(server.port, b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\n", 15)
    check(closed is not None and closed < 10, "a client that stops sending is dropped",
          f"after {closed}")
    got, _ = lib.raw_exchange(server.port, b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\n"
                              b"Transfer-Encoding: chunked\r\n\r\n")
    check(got.startswith(b"HTTP/1.1 411"), "a body without a length: 411", got[:80])
    for length in [b"12abc", b"-1", b" 5", b"0x10"]:
        got, _ = lib.raw_exchange(server.port, b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\n"
                                  b"Content-Length: " + length + b"\r\n\r\n{}")
        check(got.startswith(b"HTTP/1.1 400") or got.startswith(b"HTTP/1.1 413"),
              "a Content-Length that is no number is refused: %r" % length, got[:80])
    # A path that decodes to a line end cannot forge a line of the log.
    forged = "/%0a6.6.6.6%20POST%20/api/v1/runs%20200%201%20ms%1b[2J"
    status, _ = server.request("GET", forged)
    check(status == 404, "a forging path is not found")
    status, _ = server.request("GET", "/api/v1/boards/all/1")
    check(status == 200, "the server answers after all that")

    # --- restart: the boards as they were ---
    boards = [server.request("GET", f"/api/v1/boards/all/{d}")[1] for d in (1, 2, 3)]
    check(server.stop() == 0, "SIGTERM: exit 0")
    check(re.search(r"127\.0\.0\.1 POST /api/v1/runs 200 \d+ ms", server.stderr()),
          "one log line a request", server.stderr()[-500:])
    check(not re.search(r"^6\.6\.6\.6", server.stderr(), re.M) and "\x1b" not in server.stderr()
          and "\\x0a6.6.6.6" in server.stderr(), "the log writes a path's control bytes as \\xNN",
          server.stderr()[-500:])
    server.start()
    check([server.request("GET", f"/api/v1/boards/all/{d}")[1] for d in (1, 2, 3)] == boards,
          "a restart keeps the boards")
    status, body = server.request("GET", "/api/v1/daily")
    check(body == daily, "a restart keeps the daily seeds", body)

    # --- SIGTERM amid verifications: the work in hand is finished and answered ---
    check(server.stop() == 0, "SIGTERM: exit 0")
    server = lib.Server(SERVER, DB, "--threads", "1", "--rate", "10000")
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        futures = [pool.submit(server.submit, f"Long{i}", long_ones[i])
                   for i in range(4)]
        # One verifier: once the first is answered the others have been read and wait.
        concurrent.futures.wait(futures, return_when=concurrent.futures.FIRST_COMPLETED)
        in_hand = sum(not f.done() for f in futures)
        check(server.stop() == 0, "SIGTERM while verifying: exit 0")
        statuses = [f.result()[0] for f in futures]
    check(in_hand >= 2, "SIGTERM came with submissions in hand", in_hand)
    check(statuses == [200] * 4, "every submission in hand is answered", statuses)
    server = lib.Server(SERVER, DB, "--rate", "10000")

    # --- kill -9 amid submissions: no half entry ---
    runs = {}
    for round in range(3):
        sent = [another(100 + 10 * round + i) for i in range(8)]
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            futures = [pool.submit(server.submit, f"K{round}{i}", text)
                       for i, text in enumerate(sent)]
            time.sleep(0.05 + 0.05 * round)
            server.stop(signal.SIGKILL)
            for future in futures:
                try:
                    future.result()
                except Exception:
                    pass
        server.start()
        runs.update({hashlib.sha256(t.encode()).hexdigest(): t.count("\n# run ") for t in sent})
        rows = query("SELECT r.id, COUNT(u.run) FROM replays r LEFT JOIN runs u "
                     "ON u.replay_id = r.id WHERE r.name LIKE 'K%' GROUP BY r.id")
        for replay_id, count in rows:
            check(int(count) == runs.get(replay_id), "every replay kept whole",
                  f"{replay_id}: {count} runs")
        orphans = query("SELECT COUNT(*) FROM replays r LEFT JOIN players p ON p.name = r.name "
                        "WHERE p.name IS NULL")
        check(orphans == [["0"]], "no replay without its player")
    if KIND == "sqlite":
        check(query("PRAGMA integrity_check") == [["ok"]], "the file is whole after kill -9")
    check(server.stop() == 0, "SIGTERM: exit 0 after the kills")

    # --- the queue full: 503; the rate: 429 ---
    server = lib.Server(SERVER, DB, "--threads", "1", "--queue", "1", "--rate", "10000")
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        futures = [pool.submit(server.submit, f"Queue{i}", long_ones[4 + i])
                   for i in range(4)]
        statuses = sorted(f.result()[0] for f in futures)
    check(503 in statuses and 200 in statuses, "a full queue: 503, the rest verified", statuses)
    check(server.stop() == 0, "SIGTERM: exit 0")
    server = lib.Server(SERVER, DB, "--rate", "3")
    statuses = [server.request("POST", "/api/v1/runs", {})[0] for _ in range(5)]
    check(statuses == [400, 400, 400, 429, 429], "the rate per address: 429", statuses)
    check(server.stop() == 0, "SIGTERM: exit 0")
except Exception:
    import traceback
    traceback.print_exc()
    failures.append("an exception")
    print(server.stderr()[-2000:])
finally:
    if server.process.poll() is None:
        server.stop(signal.SIGKILL)
    if pg:
        pg.stop()
    import shutil
    shutil.rmtree(work, ignore_errors=True)

lib.finish()
