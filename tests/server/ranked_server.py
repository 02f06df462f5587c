"""Ranked play on the real mipo-scores over HTTP, on a temporary SQLite file or a throw-away
PostgreSQL: tickets and their forgeries, the boards a session goes on, the pace, one daily
attempt a name, moderation and its audit, the per-name limits and CORS. The server's clock is
moved by the tests through MIPO_SCORES_CLOCK_FILE.
usage: ranked_server.py SERVER SIM SOURCE_DIR sqlite|postgresql"""
import hashlib
import os
import re
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scores_lib as lib  # noqa: E402

SERVER, SIM, SOURCE, KIND = sys.argv[1:5]
SKIP = 77
ADMIN = "moderators-token-" + secrets.token_hex(8)
ORIGIN = "https://games.example.org"
failures = lib.failures
check = lib.check


work = tempfile.mkdtemp(prefix="mipo-ranked-test-")
if KIND == "postgresql":
    if not os.path.exists(lib.PG_BIN + "/initdb"):
        print("no PostgreSQL programs: skipped")
        sys.exit(SKIP)
    pg = lib.Postgres()
    DB = pg.url
else:
    pg = None
    DB = os.path.join(work, "scores.sqlite")
clock = os.path.join(work, "clock")


def move_clock(seconds):
    with open(clock, "w") as out:
        out.write(str(seconds))


def sim_record(seed, frames=700, difficulty=1, run_frames=600, n=[0]):
    n[0] += 1
    return lib.record(SIM, os.path.join(work, f"rec{n[0]}"), seed,
                      lib.session_keys(frames, difficulty, run_frames=run_frames))


def game_record(seed, frames=700, difficulty=1, run_frames=600, **pace):
    return lib.as_game(sim_record(seed, frames, difficulty, run_frames), **pace)


def on_board(kind, difficulty):
    status, board = server.request("GET", f"/api/v1/boards/{kind}/{difficulty}")
    check(status == 200, f"the {kind} board answers", board)
    return [(e["name"], e["replay"].rsplit("/", 1)[1]) for e in board.get("entries", [])]


def everywhere(replay_id):
    """The boards, by kind and difficulty, that show `replay_id`, and whether the page does."""
    shown = [(kind, d) for kind in ("ranked", "free", "tool", "assisted", "daily", "all")
             for d in (1, 2, 3, 4)
             if replay_id in [r for _, r in on_board(kind, d)]]
    return shown, replay_id in server.request("GET", "/")[1]


tokens = {}


def ticket(name, difficulty=1):
    status, body = server.request("POST", "/api/v1/tickets",
                                  {"name": name, "token": tokens.get(name, ""),
                                   "difficulty": difficulty})
    check(status == 200, f"a ticket for {name}", body)
    tokens.setdefault(name, body.get("token"))
    return body


def submit(name, text, ticket_id=None):
    status, body = server.submit(name, text, tokens.get(name), ticket_id)
    if status == 200 and "token" in body:
        tokens[name] = body["token"]
    return status, body


def admin(path, body, token=ADMIN):
    headers = {"Authorization": "Bearer " + token} if token else {}
    return server.request("POST", "/api/v1/admin/" + path, body, headers=headers)


move_clock(0)
if KIND == "sqlite":
    # The moderators' token and the origins from a config file; a server without a token has no
    # moderation at all.
    config = os.path.join(work, "ranked.conf")
    with open(config, "w") as out:
        out.write(f"admin-token = {ADMIN}\nallow-origin = {ORIGIN}\n"
                  "allow-origin = http://localhost:8000\n")
    configured = lib.Server(SERVER, os.path.join(work, "config.sqlite"), "--config", config)
    status, body = configured.request("GET", "/api/v1/admin/flagged",
                                      headers={"Authorization": "Bearer " + ADMIN})
    check(status == 200 and body == {"flagged": []}, "admin-token from --config", body)
    configured.request("GET", "/api/v1/daily", headers={"Origin": "http://localhost:8000"})
    check(configured.headers.get("access-control-allow-origin") == "http://localhost:8000",
          "allow-origin lines from --config add up", configured.headers)
    check(configured.stop() == 0, "SIGTERM: exit 0")
    bare = lib.Server(SERVER, os.path.join(work, "bare.sqlite"))
    status, body = bare.request("GET", "/api/v1/admin/flagged",
                                headers={"Authorization": "Bearer " + ADMIN})
    check(status == 403 and "moderation is off" in body.get("error", ""),
          "no admin-token: no moderation", body)
    check(bare.stop() == 0, "SIGTERM: exit 0")
    for options, said in [(["--admin-token", "short"], "at least 16"),
                          (["--allow-origin", "games.example.org"], "an origin"),
                          (["--allow-origin", ORIGIN + "/path"], "an origin"),
                          (["--ticket-hours", "0"], "--ticket-hours"),
                          (["--name-runs", "-1"], "--name-runs")]:
        done = subprocess.run([SERVER] + options, capture_output=True, text=True, timeout=30)
        check(done.returncode == 2 and said in done.stderr, f"{options}: exit 2", done.stderr)

server = lib.Server(SERVER, DB, "--rate", "10000", "--admin-token", ADMIN, "--allow-origin",
                    ORIGIN, "--name-runs", "4", "--name-tickets", "4",
                    env={"MIPO_SCORES_CLOCK_FILE": clock})
try:
    check("the clock is moved by" in server.stderr(), "a moved clock is said at start",
          server.stderr())
    # --- a ticket, and the ranked session played on it ---
    rita = ticket("Rita", 2)
    check(re.fullmatch(r"[0-9a-f]{32}", rita.get("ticket", "")) and rita["difficulty"] == 2 and
          rita["name"] == "Rita" and 0 <= rita["seed"] < 2 ** 32 and
          re.fullmatch(r"[0-9a-f]{64}", rita.get("token", "")), "a ticket claims the name", rita)
    ranked = game_record(rita["seed"], 1300, 2)
    status, body = submit("Rita", ranked, rita["ticket"])
    check(status == 200 and body["board"] == "ranked" and body["ticket"] == rita["ticket"] and
          body["runs"][0]["place"] == 1, "a session on its ticket is ranked", body)
    ranked_id = body["id"]
    check(on_board("ranked", 2) == [("Rita", ranked_id)] and on_board("free", 2) == [],
          "on the ranked board, not the free one")
    for bad, said in [({"name": "Rita", "token": tokens["Rita"]}, "difficulty"),
                      ({"name": "Rita", "token": tokens["Rita"], "difficulty": 5}, "difficulty"),
                      ({"name": "Rita", "token": tokens["Rita"], "difficulty": "2"}, "difficulty"),
                      ({"name": "Rita", "token": tokens["Rita"], "difficulty": 1.5}, "difficulty"),
                      ({"name": " Rita", "difficulty": 1}, "a name is"),
                      ({"name": "Rita", "token": 7, "difficulty": 1}, "token")]:
        status, body = server.request("POST", "/api/v1/tickets", bad)
        check(status == 400 and said in body.get("error", ""), f"a bad ticket request {bad}", body)
    status, body = server.request("POST", "/api/v1/tickets",
                                  {"name": "Rita", "token": "0" * 64, "difficulty": 1})
    check(status == 403, "a ticket for a name with the wrong token: 403", body)

    # --- forged, reused, expired and borrowed tickets: refused, nothing kept ---
    sam = ticket("Sam", 1)
    other = ticket("Rita", 1)
    late = ticket("Sam", 1)
    forgeries = [
        # (what, name, ticket, replay, status, said)
        ("a forged ticket", "Sam", secrets.token_hex(16), game_record(sam["seed"]), 422,
         "no such ticket"),
        ("a ticket that is no ticket", "Sam", "../" * 10 + "ab", game_record(sam["seed"]), 400,
         "32 lower-case hex"),
        ("a used ticket", "Rita", rita["ticket"], game_record(rita["seed"], 700, 2), 409,
         "has been used"),
        ("another name's ticket", "Sam", other["ticket"], game_record(other["seed"]), 403,
         "another name"),
        ("another seed", "Sam", sam["ticket"], game_record(sam["seed"] ^ 1), 422,
         "ticket's seed and difficulty"),
        ("another difficulty", "Sam", sam["ticket"], game_record(sam["seed"], difficulty=2), 422,
         "ticket's seed and difficulty"),
    ]
    for what, name, ticket_id, text, want, said in forgeries:
        status, body = submit(name, text, ticket_id)
        check(status == want and said in body.get("error", ""), f"{what}: {want} '{said}'",
              f"{status} {body}")
        check(server.request("GET", "/api/v1/replays/" + hashlib.sha256(
            text.encode()).hexdigest())[0] == 404, f"{what}: nothing kept")
    status, body = submit("Sam", game_record(sam["seed"]), sam["ticket"])
    check(status == 200 and body["board"] == "ranked",
          "a refused session leaves its ticket unused", body)
    move_clock(2 * 3600 + 1)
    status, body = submit("Sam", game_record(late["seed"]), late["ticket"])
    check(status == 410 and "expired" in body.get("error", ""), "an expired ticket: 410", body)
    move_clock(0)

    # --- the stamp and the pace ---
    cases = [
        # (what, edit of a session on the ticket's seed, board, flag said)
        ("recorded by mipo-sim", lambda seed: sim_record(seed, 1300), "tool", None),
        ("at half speed", lambda seed: game_record(seed, 1300, window_ms=20000), "flagged",
         "off pace: frames 0 to 600 took 20000 ms"),
        ("a fifth too fast", lambda seed: game_record(seed, 1300, window_ms=8000), "flagged",
         "off pace"),
        ("its pace lines taken out",
         lambda seed: re.sub(r"# pace .*\n", "", game_record(seed, 1300)), "flagged",
         "pace lines missing: 0 of"),
        ("no stamp",
         lambda seed: re.sub(r"# made-by .*\n", "", game_record(seed, 1300)), "flagged",
         "no made-by line"),
        ("a pause and a lost focus, noted",
         lambda seed: game_record(seed, 1300, holds=[(700, 10500, 25500, "pause"),
                                                     (900, 29000, 31000, "focus")]),
         "ranked", None),
        ("a little slow", lambda seed: game_record(seed, 1300, window_ms=12000), "ranked", None),
        # A slower game speed: its frames take 1 / 0.6 as long, and it is ranked apart.
        ("at 60 %, at its pace",
         lambda seed: game_record(seed, 1300, window_ms=16667, speeds=[(0, 60)]), "assisted",
         None),
        ("at 60 % until frame 600, at its pace",
         lambda seed: game_record(seed, 1300, window_ms=[16667, 10000],
                                  speeds=[(0, 60), (600, 100)]),
         "assisted", None),
        ("at 60 %, at the game's own pace",
         lambda seed: game_record(seed, 1300, speeds=[(0, 60)]), "flagged",
         "assisted: off pace: frames 0 to 600 took 10000 ms of play, not 16666"),
        ("back to 100 % but 60 % still paced",
         lambda seed: game_record(seed, 1300, window_ms=16667, speeds=[(0, 60), (600, 100)]),
         "flagged", "off pace: frames 600 to 1200 took 16667 ms of play, not 10000"),
    ]
    flagged = []
    for n, (what, make, board, said) in enumerate(cases):
        name = f"Pace{n}"
        got = ticket(name)
        status, body = submit(name, make(got["seed"]), got["ticket"])
        check(status == 200 and body["board"] == board and
              (said is None or said in body.get("flag", "")), f"{what}: the {board} board",
              body)
        if board == "flagged":
            flagged.append(body["id"])
            check(all(r["place"] is None for r in body["runs"]) and
                  everywhere(body["id"])[0] == [], f"{what}: on no board", body)
        elif status == 200:
            check(everywhere(body["id"])[0] == [(board, 1)], f"{what}: shown there alone",
                  everywhere(body["id"]))
        # Another session on the same ticket (the same one again is only a duplicate).
        status, again = submit(name, game_record(got["seed"], 2600), got["ticket"])
        check(status == 409, f"{what}: its ticket is used up", again)
    status, body = server.request("GET", "/api/v1/admin/flagged",
                                  headers={"Authorization": "Bearer " + ADMIN})
    check(status == 200 and [e["id"] for e in body["flagged"]] == flagged and
          all(e["why"] and e["ticket"] for e in body["flagged"]), "the runs held for review",
          body)

    # --- free play and the daily board: one attempt a name and a day ---
    status, free = submit("Fay", game_record(4242))
    check(status == 200 and free["board"] == "free" and free["ticket"] is None,
          "a session without a ticket: free", free)
    status, tool = submit("Fay", sim_record(4243))
    check(status == 200 and tool["board"] == "tool", "the simulator's, without one: tool", tool)
    seeds = server.request("GET", "/api/v1/daily")[1]["seeds"]
    # Each a play of its own: a copy of one under another stamp is the same play.
    status, body = submit("Dee", sim_record(seeds["1"], 2500))
    check(status == 200 and body["board"] == "tool" and not body["daily_counted"],
          "a tool's session on today's seed is no attempt", body)
    status, first = submit("Dee", game_record(seeds["1"], 700))
    check(status == 200 and first["daily_counted"] and first["runs"][0]["daily_place"] == 1,
          "the first attempt counts on today's board", first)
    status, second = submit("Dee", game_record(seeds["1"], 1300, run_frames=1200))
    check(status == 200 and not second["daily_counted"] and
          second["runs"][0]["daily_place"] is None and second["daily"] is not None,
          "a second attempt is answered but does not count", second)
    check(second["runs"][0]["score"] > first["runs"][0]["score"], "(the second scored more)")
    check(on_board("daily", 1) == [("Dee", first["id"])], "the board keeps the first attempt")
    status, eased = submit("Ada", game_record(seeds["1"], 1300, window_ms=16667,
                                              speeds=[(0, 60)]))
    check(status == 200 and eased["board"] == "assisted" and not eased["daily_counted"] and
          eased["runs"][0]["daily_place"] is None and
          ("Ada", eased["id"]) not in on_board("daily", 1),
          "a daily attempt at 60 % is on the assisted board, not today's", eased)
    status, later = submit("Ada", game_record(seeds["1"], 2600))
    check(status == 200 and not later["daily_counted"],
          "and it was the day's attempt: one at the game's speed after it does not count", later)
    status, slow = submit("Dot", game_record(seeds["1"], 3300, window_ms=20000))
    check(status == 200 and slow["board"] == "flagged" and slow["daily_counted"] and
          ("Dot", slow["id"]) not in on_board("daily", 1),
          "a daily attempt off pace is held, and was the attempt", slow)

    # --- the admin token: missing, wrong, of another kind ---
    endpoints = [("POST", f"entries/{free['id']}/hide", {"why": "x"}),
                 ("POST", f"entries/{free['id']}/restore", {"why": "x"}),
                 ("POST", f"entries/{flagged[0]}/approve", {"why": "x"}),
                 ("POST", "names/stop", {"name": "Fay", "why": "x"}),
                 ("POST", "names/restore", {"name": "Fay", "why": "x"}),
                 ("GET", "flagged", None)]
    for method, path, body in endpoints:
        for headers, want in [({}, 401), ({"Authorization": "Bearer " + ADMIN[:-1]}, 403),
                              ({"Authorization": "Bearer " + ADMIN + "x"}, 403),
                              ({"Authorization": "Basic " + ADMIN}, 401),
                              ({"Authorization": "Bearer " + tokens["Fay"]}, 403)]:
            status, answer = server.request(method, "/api/v1/admin/" + path, body,
                                            headers=headers)
            check(status == want, f"{method} {path} with {headers}: {want}", answer)
    check(server.request("GET", "/api/v1/audit")[1] == {"audit": []},
          "no step was taken without the token")

    # --- hiding: gone from every board at once, back on restore, all in the audit ---
    shown, paged = everywhere(first["id"])
    check(("daily", 1) in shown and paged, "the daily attempt shows on its board and the page",
          shown)
    for body, said in [({}, "why"), ({"why": ""}, "why"), ({"why": "a\nb"}, "why"),
                       ({"why": "x" * 201}, "why"), ({"why": "x", "by": "<b>"}, "by")]:
        status, answer = admin(f"entries/{first['id']}/hide", body)
        check(status == 400 and said in answer.get("error", ""), f"a bad step {body}: 400",
              answer)
    status, answer = admin(f"entries/{first['id']}/hide", {"why": "a bug let it through",
                                                           "by": "Moe"})
    check(status == 200, "hide an entry", answer)
    check(everywhere(first["id"]) == ([], False), "a hidden entry is on no board",
          everywhere(first["id"]))
    check(on_board("daily", 1) == [], "and its attempt is not given to a later one")
    status, text = server.request("GET", "/api/v1/replays/" + first["id"])
    check(status == 200, "its replay can still be read, for the record")
    status, answer = admin(f"entries/{'0' * 64}/hide", {"why": "x"})
    check(status == 404, "hiding what is not there: 404", answer)
    status, answer = admin(f"entries/{first['id']}/restore", {"why": "it was fine"})
    check(status == 200 and first["id"] in [r for _, r in on_board("daily", 1)],
          "restored: back on the boards", answer)
    status, answer = admin(f"entries/{flagged[0]}/approve", {"why": "watched it: fine"})
    check(status == 200 and flagged[0] in [r for _, r in on_board("ranked", 1)],
          "an approved session is ranked", answer)
    status, answer = admin(f"entries/{flagged[-1]}/approve", {"why": "slower, but fine"})
    check(status == 200 and everywhere(flagged[-1])[0] == [("assisted", 1)],
          "an approved session at a slower speed goes back to the assisted board alone",
          everywhere(flagged[-1]))
    status, answer = admin(f"entries/{flagged[0]}/approve", {"why": "again"})
    check(status == 404, "only a session held for review is approved", answer)

    # --- stopping a name: its runs and tickets refused, its entries gone ---
    status, answer = admin("names/stop", {"name": "Fay", "why": "tool runs sent as free"})
    check(status == 200, "stop a name", answer)
    status, body = submit("Fay", game_record(4244))
    check(status == 403 and "stopped" in body.get("error", ""), "a stopped name's run: 403",
          body)
    status, body = server.request("POST", "/api/v1/tickets",
                                  {"name": "Fay", "token": tokens["Fay"], "difficulty": 1})
    check(status == 403 and "stopped" in body.get("error", ""), "a stopped name's ticket: 403",
          body)
    check(everywhere(free["id"])[0] == [] and everywhere(tool["id"])[0] == [],
          "a stopped name's entries leave the boards")
    status, answer = admin("names/stop", {"name": "Nobody", "why": "x"})
    check(status == 404, "stopping a name nobody has: 404", answer)
    status, answer = admin("names/restore", {"name": "Fay", "why": "appeal heard"})
    status, body = submit("Fay", game_record(4244))
    check(status == 200 and free["id"] in [r for _, r in on_board("free", 1)],
          "a restored name plays on", body)
    status, audit = server.request("GET", "/api/v1/audit")
    steps = [(e["who"], e["action"], e["target"], e["why"]) for e in audit.get("audit", [])]
    check(steps == [("admin", "restore name", "Fay", "appeal heard"),
                    ("admin", "stop name", "Fay", "tool runs sent as free"),
                    ("admin", "approve", flagged[-1], "slower, but fine"),
                    ("admin", "approve", flagged[0], "watched it: fine"),
                    ("admin", "restore entry", first["id"], "it was fine"),
                    ("Moe", "hide", first["id"], "a bug let it through")] and
          all(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", e["date"])
              for e in audit["audit"]), "the audit, newest first, open to all", steps)

    # --- per-name limits: tickets and submissions an hour ---
    statuses = [server.request("POST", "/api/v1/tickets",
                               {"name": "Lim", "token": tokens.setdefault("Lim", "ab" * 32),
                                "difficulty": 1})[0] for _ in range(5)]
    check(statuses == [200] * 4 + [429], "four tickets an hour for a name", statuses)
    statuses = [submit("Lim", game_record(500 + i))[0] for i in range(5)]
    check(statuses == [200] * 4 + [429], "four submissions an hour under a name", statuses)
    status, body = submit("Lim", game_record(510))
    check(status == 429 and "this hour" in body.get("error", ""), "said as such", body)
    status, _ = submit("Other", game_record(511))
    check(status == 200, "another name is not held back")
    move_clock(3601)
    check(submit("Lim", game_record(512))[0] == 200 and
          server.request("POST", "/api/v1/tickets", {"name": "Lim", "token": tokens["Lim"],
                                                     "difficulty": 1})[0] == 200,
          "an hour later the name may again")
    move_clock(0)

    # --- CORS: only the origins given ---
    preflight = {"Access-Control-Request-Method": "POST",
                 "Access-Control-Request-Headers": "content-type"}
    for origin, want in [(ORIGIN, 204), ("https://evil.example.org", 403),
                         (ORIGIN + ".evil.org", 403), ("null", 403)]:
        status, _ = server.request("OPTIONS", "/api/v1/runs", headers=dict(preflight,
                                                                           Origin=origin))
        allowed = server.headers.get("access-control-allow-origin")
        check(status == want and allowed == (origin if want == 204 else None),
              f"a preflight from {origin}: {want}", (status, server.headers))
        if want == 204:
            check("POST" in server.headers.get("access-control-allow-methods", ""),
                  "the preflight names the methods", server.headers)
        server.request("GET", "/api/v1/boards/ranked/1", headers={"Origin": origin})
        check(server.headers.get("access-control-allow-origin") ==
              (origin if want == 204 else None) and server.headers.get("vary") == "Origin",
              f"a call from {origin}", server.headers)
    server.request("GET", "/api/v1/boards/ranked/1")
    check("access-control-allow-origin" not in server.headers, "no origin, no CORS",
          server.headers)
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
    shutil.rmtree(work, ignore_errors=True)

lib.finish()
