"""One play, one entry, on the real mipo-scores over HTTP, on a temporary SQLite file or a
throw-away PostgreSQL: copies of a ranked and of a daily replay in other bytes (each the attack
itself), hostile headers, look-alike names, and an older database brought up in place (made by
the server named in MIPO_OLD_SCORES when it is set, such as the last release's, else by this one
with its newer tables taken off).
usage: store_scale.py SERVER SIM SOURCE_DIR sqlite|postgresql"""
import concurrent.futures
import hashlib
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scores_lib as lib  # noqa: E402

SERVER, SIM, SOURCE, KIND = sys.argv[1:5]
OLD = os.environ.get("MIPO_OLD_SCORES", "")
SKIP = 77
failures = lib.failures
check = lib.check


work = tempfile.mkdtemp(prefix="mipo-store-test-")
if KIND == "postgresql" and not os.path.exists(lib.PG_BIN + "/initdb"):
    print("no PostgreSQL programs: skipped")
    sys.exit(SKIP)
databases = []


def database():
    """A new empty database and its query function."""
    if KIND == "postgresql":
        pg = lib.Postgres()
        databases.append(pg)
        return pg.url, pg.query
    path = os.path.join(work, f"scores{len(databases)}.sqlite")
    databases.append(path)

    def query(sql):
        with sqlite3.connect(path, timeout=30) as connection:
            return [[str(v) for v in row] for row in connection.execute(sql).fetchall()]
    return path, query


def game_record(seed, frames=700, difficulty=1, n=[0]):
    n[0] += 1
    return lib.as_game(lib.record(SIM, os.path.join(work, f"rec{n[0]}"), seed,
                                  lib.session_keys(frames, difficulty)))


def replace(text, old, new):
    assert old in text, old
    return text.replace(old, new, 1)


def header(text, name):
    return next(line for line in text.split("\n") if line.startswith(f"# {name} "))


def copies(text):
    """The same play in other bytes, as a copier would send it: (what, text)."""
    seed, date = header(text, "seed"), header(text, "date")
    return [
        ("a trailing newline", text + "\n"),
        ("CRLF line ends", text.replace("\n", "\r\n")),
        ("a comment", replace(text, seed, "# my best run\n" + seed)),
        ("an unknown header line", replace(text, seed, "# player Copycat\n" + seed)),
        ("another date", replace(text, date, "# date 2027-01-01T00:00:00Z")),
        ("seed 0042", replace(text, seed, "# seed 00" + seed.split()[2])),
        ("header lines moved", replace(replace(text, seed + "\n", ""), "# frames ",
                                       seed + "\n# frames ")),
        ("a stretch of keys split", re.sub(r"\n40\n", "\n20\n20\n", text, count=1)),
    ]


tokens = {}


def submit(server, name, text, ticket_id=None):
    status, body = server.submit(name, text, tokens.get(name), ticket_id)
    if status == 200 and "token" in body:
        tokens[name] = body["token"]
    return status, body


def entries(server, kind, difficulty):
    status, board = server.request("GET", f"/api/v1/boards/{kind}/{difficulty}")
    check(status == 200, f"the {kind} board answers", board)
    return [(e["name"], e["replay"].rsplit("/", 1)[1]) for e in board.get("entries", [])]


def FOLD(name):
    """The look-alikes raced for here, as claims compare them."""
    return name.lower().replace("0", "o").replace("2", "z")


def consistent(query, what):
    """The count of names at each score, by which places are counted, as the best rows say."""
    kept = query("SELECT board, difficulty, score, names FROM best_scores ORDER BY 1, 2, 3")
    rows = query("SELECT board, difficulty, score, COUNT(*) FROM best GROUP BY board, difficulty, "
                 "score ORDER BY 1, 2, 3")
    check(kept == rows, f"{what}: the counts of each score match the boards", (kept, rows))


ADMIN = "moderators-token-store-scale"


def admin(server, path, body):
    return server.request("POST", "/api/v1/admin/" + path, dict(body, by="Moe"),
                          headers={"Authorization": "Bearer " + ADMIN})


servers = []
try:
    db, query = database()
    server = lib.Server(SERVER, db, "--rate", "10000", "--admin-token", ADMIN)
    servers.append(server)

    # --- copies of a ranked replay, under other names and under its own ---
    status, ticket = server.request("POST", "/api/v1/tickets", {"name": "Owner", "difficulty": 1})
    tokens["Owner"] = ticket.get("token")
    ranked = game_record(ticket["seed"], 1300)
    status, owner = submit(server, "Owner", ranked, ticket["ticket"])
    check(status == 200 and owner["board"] == "ranked" and owner["runs"][0]["place"] == 1,
          "the owner's session is ranked", owner)
    for n, (what, text) in enumerate(copies(ranked)):
        for name in (f"Copy{n}", "Owner"):
            status, body = submit(server, name, text)
            check(status == 200 and body["duplicate"] and body["name"] == "Owner" and
                  body["id"] == owner["id"] and body["board"] == "ranked" and
                  body["runs"] == owner["runs"] and "token" not in body,
                  f"{what}, sent by {name}: the owner's entry, nothing added", body)
    check(query("SELECT COUNT(*) FROM replays") == [["1"]] and
          query("SELECT name FROM players") == [["Owner"]],
          "no copy is kept, no copier's name claimed", query("SELECT name FROM players"))
    check(entries(server, "ranked", 1) == [("Owner", owner["id"])],
          "the ranked board: the owner alone")

    # --- a copy of a daily attempt takes no second place there ---
    seeds = server.request("GET", "/api/v1/daily")[1]["seeds"]
    daily = game_record(seeds["1"], 700)
    status, first = submit(server, "Day", daily)
    check(status == 200 and first["runs"][0]["daily_place"] == 1, "the day's attempt", first)
    for what, text in copies(daily):
        status, body = submit(server, "Copycat", text)
        check(status == 200 and body["duplicate"] and body["name"] == "Day",
              f"a daily copy with {what}: the first attempt's", body)
    check(entries(server, "daily", 1) == [("Day", first["id"])],
          "the day's board: the attempt once", entries(server, "daily", 1))

    # --- moderation takes a name's best off and puts it back, places counted as before ---
    status, body = submit(server, "Second", game_record(ticket["seed"] ^ 7, 2600))
    placed = body["runs"][0]["place"]
    check(status == 200 and placed == entries(server, "free", 1).index(
          ("Second", body["id"])) + 1, "a free entry's place is its row", body)
    consistent(query, "after submissions")
    for path, step in [(f"entries/{owner['id']}/hide", {"why": "x"}),
                       ("names/stop", {"name": "Day", "why": "x"})]:
        status, answer = admin(server, path, step)
        check(status == 200, f"{path}: done", answer)
    check(entries(server, "ranked", 1) == [] and entries(server, "daily", 1) == [],
          "hidden and stopped: off the boards")
    consistent(query, "after hiding and stopping")
    for path, step in [(f"entries/{owner['id']}/restore", {"why": "x"}),
                       ("names/restore", {"name": "Day", "why": "x"})]:
        admin(server, path, step)
    check(entries(server, "ranked", 1) == [("Owner", owner["id"])] and
          entries(server, "daily", 1) == [("Day", first["id"])], "restored: back on the boards")
    consistent(query, "after restoring")

    # --- hostile headers: refused with the line; chaff never kept ---
    fresh = game_record(31, 1300)
    seed = header(fresh, "seed")
    for what, text, said in [
            ("version 2 then version 1", replace(fresh, "# version 1", "# version 2\n# version 1"),
             "a second version line"),
            ("two seeds", replace(fresh, seed, "# seed 1\n" + seed), "a second seed line"),
            ("two dates", replace(fresh, "# date ", "# date 2020-01-01\n# date "),
             "a second date line"),
            ("a magic line with more", replace(fresh, "# mipo replay", "# mipo replayXYZ"),
             "not a mipo replay"),
            ("a magic line after a comment", "# hello\n" + fresh, "not a mipo replay")]:
        status, body = submit(server, "Hostile", text)
        check(status == 400 and said in body.get("error", ""), f"{what}: 400 '{said}'", body)
    padded = replace(fresh, seed, ("# " + "x" * 98 + "\n") * 10000 + seed)
    check(len(padded) > 999_000, "(the padding is near the largest body)")
    status, body = submit(server, "Padder", padded)
    check(status == 200 and not body["duplicate"], "a replay padded with comments is taken", body)
    status, kept = server.request("GET", "/api/v1/replays/" + body.get("id", ""))
    check(status == 200 and "xxxx" not in kept and len(kept) < len(fresh) + 100 and
          body["id"] == hashlib.sha256(kept.encode()).hexdigest(),
          "and kept without its padding, under the hash of what is kept", len(kept))

    # --- look-alike names: the first claim has them all ---
    status, body = submit(server, "mia", game_record(32))
    check(status == 200 and "token" in body, "mia is claimed", body)
    for alike in ["Mia", "MIA", "M1a", "mla", "m1A"]:
        status, body = submit(server, alike, game_record(33))
        check(status == 403 and "reads as one taken" in body.get("error", ""),
              f"{alike}: 403, it reads as mia", body)
        status, body = server.request("POST", "/api/v1/tickets",
                                      {"name": alike, "difficulty": 1})
        check(status == 403, f"{alike}: no ticket either", body)
    status, body = submit(server, "mia", game_record(34))
    check(status == 200 and not body["duplicate"], "mia with its token: taken", body)
    status, body = submit(server, "max", game_record(35))
    check(status == 200, "a name that only starts the same: claimed", body)
    names = sorted(row[0] for row in query("SELECT name FROM players"))
    check(names == ["Day", "Owner", "Padder", "Second", "max", "mia"], "no look-alike claimed",
          names)

    # --- two servers on one database at once: one play and one of a set of look-alikes kept ---
    twin = lib.Server(SERVER, db, "--rate", "10000")
    servers.append(twin)
    play = game_record(51, 1300)
    alikes = ["Zoe", "ZOE", "z0e", "Z0E", "zoe", "2oe"]
    with concurrent.futures.ThreadPoolExecutor(12) as pool:
        sent = [pool.submit((server, twin)[i % 2].submit, f"Race{i}", text)
                for i, (_, text) in enumerate(copies(play)[:6])]
        claims = [pool.submit((server, twin)[i % 2].submit, name, game_record(60 + i))
                  for i, name in enumerate(alikes)]
        sent, claims = [f.result() for f in sent], [f.result() for f in claims]
    check(all(status == 200 for status, _ in sent) and
          sum(not body["duplicate"] for _, body in sent) == 1 and
          len({body["name"] for _, body in sent}) == 1,
          "one play in six forms at once under six names: kept once", sent)
    check(sorted(status for status, _ in claims) == [200] + [403] * 5,
          "six look-alike names claimed at once: one has it", claims)
    names = [row[0] for row in query("SELECT name FROM players")]
    check(sum(name.startswith("Race") for name in names) == 1 and
          sum(FOLD(name) == "zoe" for name in names) == 1, "one name of each", names)
    consistent(query, "after the race")
    twin.stop()
    servers.remove(twin)
    server.stop()
    servers.remove(server)

    # --- an older database: opened and brought up in place ---
    db, query = database()
    old = lib.Server(OLD or SERVER, db, "--rate", "10000")
    servers.append(old)
    base = game_record(41, 1300)
    tokens.clear()
    kept = {}
    # An older server took look-alike names and copies of a play as entries of their own; this
    # one's are put in by hand as that one kept them.
    for name, text in [("mia", base), ("Mia", game_record(42, 1300))] + \
            [(f"Copy{n}", text) for n, (_, text) in enumerate(copies(base)[:3])]:
        sent = name if OLD or name == "mia" else "Zed"
        status, body = submit(old, sent, text)
        check(status == 200, f"the older database takes {name}", body)
        kept[name] = body
        if OLD or name == "mia":
            continue
        if name == "Mia":
            query("INSERT INTO players (name, token_hash, created) SELECT 'Mia', token_hash, "
                  "created FROM players WHERE name = 'Zed'")
            query("UPDATE replays SET name = 'Mia' WHERE name = 'Zed'")
            query("DELETE FROM players WHERE name = 'Zed'")
            tokens["Mia"] = tokens.pop("Zed")
            continue
        rows = query("SELECT difficulty, score, run FROM runs WHERE replay_id = '%s'"
                     % body["id"])
        copy_id, now = hashlib.sha256(text.encode()).hexdigest(), int(time.time() * 1e6)
        query("INSERT INTO players (name, token_hash, created) VALUES ('%s', 'x', %d)"
              % (name, now))
        query("INSERT INTO replays (id, text, name, submitted, seed, daily) VALUES "
              "('%s', '%s', '%s', %d, 41, NULL)" % (copy_id, text.replace("'", "''"), name, now))
        for difficulty, score, run in rows:
            query("INSERT INTO runs (replay_id, run, difficulty, score, daily) VALUES "
                  "('%s', %s, %s, %s, 0)" % (copy_id, run, difficulty, score))
        kept[name] = {"id": copy_id}
        time.sleep(0.001)
    old.stop()
    servers.remove(old)
    if not OLD:
        # Back to the schema before plays and the best table.
        for sql in ["DROP TABLE best", "DROP TABLE best_scores", "DROP INDEX replays_by_play",
                    "DROP INDEX players_by_fold", "ALTER TABLE replays DROP COLUMN play",
                    "ALTER TABLE players DROP COLUMN folded",
                    "DELETE FROM schema_version WHERE version > 2"]:
            query(sql)
    check(query("SELECT MAX(version) FROM schema_version") in ([["1"]], [["2"]]),
          "(an older database)")
    server = lib.Server(SERVER, db, "--rate", "10000")
    servers.append(server)
    check(query("SELECT MAX(version) FROM schema_version") == [["4"]],
          "opened, it is brought up to this server's schema")
    board = entries(server, "free", 1)
    check(board[0] == ("mia", kept["mia"]["id"]) and len(board) == 5,
          "the boards as they were: each name's best, the first first", board)
    check(query("SELECT id FROM replays WHERE play IS NOT NULL ORDER BY id") ==
          sorted([[kept["mia"]["id"]], [kept["Mia"]["id"]]]),
          "the first of a play has its key, the older copies none (left for the moderators)")
    check(query("SELECT name FROM players WHERE folded IS NULL") == [["Mia"]],
          "the first of a set of look-alikes keeps the fold, the later one none")
    for what, text in copies(base)[3:5]:
        status, body = submit(server, "Late", text)
        check(status == 200 and body["duplicate"] and body["name"] == "mia",
              f"a new copy ({what}) is the first one's", body)
    status, body = submit(server, "M1A", game_record(43))
    check(status == 403, "a new look-alike is refused", body)
    status, body = submit(server, "Mia", game_record(44))
    check(status == 200 and not body["duplicate"], "an older look-alike keeps its name", body)
    board = entries(server, "free", 1)
    check(board[0][0] == "mia" and [name for name, _ in board].count("Mia") == 1,
          "the board after a submission: each name once", board)
    consistent(query, "an older database brought up")
except Exception:
    import traceback
    traceback.print_exc()
    failures.append("an exception")
    for server in servers:
        print(server.stderr()[-2000:])
finally:
    for server in servers:
        if server.process.poll() is None:
            server.stop()
    for pg in databases:
        if not isinstance(pg, str):
            pg.stop()
    shutil.rmtree(work, ignore_errors=True)

lib.finish()
