#include "server/store.h"

#include <algorithm>

#include "game/run_state.h"
#include "server/crypto.h"
#include "server/db_guard.h"
#include "server/ranking.h"
#include "shell/online/scores.h"

namespace {

// The schema, step by step; a database at version N runs the steps after N, each in its own
// transaction with the version it reaches. Written for both SQLite and PostgreSQL.
struct Step {
  std::vector<const char*> statements;
  bool makesSecret;  // the daily seeds' secret is drawn here, once for every server
};

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {{"CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE players (id AUTO_ID, name TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL, "
        "created BIGINT NOT NULL)",
        "CREATE TABLE replays (id TEXT PRIMARY KEY, text TEXT NOT NULL, "
        "name TEXT NOT NULL REFERENCES players (name), submitted BIGINT NOT NULL, "
        "seed BIGINT NOT NULL, daily TEXT)",
        "CREATE TABLE runs (replay_id TEXT NOT NULL REFERENCES replays (id), run INTEGER NOT NULL, "
        "difficulty INTEGER NOT NULL, score INTEGER NOT NULL, daily INTEGER NOT NULL, "
        "PRIMARY KEY (replay_id, run))",
        "CREATE INDEX runs_board ON runs (difficulty, daily, score)",
        "CREATE INDEX replays_by_name ON replays (name)",
        "CREATE INDEX replays_by_daily ON replays (daily)"},
       true},
      // Ranked play: tickets, the boards a session goes on, moderation and its audit.
      {{"CREATE TABLE tickets (id TEXT PRIMARY KEY, name TEXT NOT NULL REFERENCES players (name), "
        "seed BIGINT NOT NULL, difficulty INTEGER NOT NULL, issued BIGINT NOT NULL, "
        "expires BIGINT NOT NULL, used_by TEXT)",
        "CREATE INDEX tickets_by_name ON tickets (name, issued)",
        "ALTER TABLE replays ADD COLUMN board TEXT NOT NULL DEFAULT 'free'",
        "ALTER TABLE replays ADD COLUMN ticket TEXT", "ALTER TABLE replays ADD COLUMN flag TEXT",
        "ALTER TABLE replays ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0",
        "CREATE INDEX replays_by_board ON replays (board)",
        "CREATE INDEX replays_by_submitter ON replays (name, submitted)",
        "ALTER TABLE players ADD COLUMN stopped INTEGER NOT NULL DEFAULT 0",
        "CREATE TABLE daily_attempts (name TEXT NOT NULL, daily TEXT NOT NULL, "
        "difficulty INTEGER NOT NULL, replay_id TEXT NOT NULL, PRIMARY KEY (name, daily, "
        "difficulty))",
        "CREATE TABLE audit (id AUTO_ID, at BIGINT NOT NULL, who TEXT NOT NULL, "
        "action TEXT NOT NULL, target TEXT NOT NULL, why TEXT NOT NULL)"},
       false},
  };
  return steps;
}

constexpr const char* kRunsOf =
    " FROM runs u JOIN replays r ON r.id = u.replay_id JOIN players p ON p.name = r.name "
    "WHERE u.difficulty = ?";

// The runs a board shows, after kRunsOf: never a hidden entry or a stopped name's; a day's board
// takes the first attempt of each name, ranked or free.
std::string OnBoard(const BoardName& board, std::vector<SqlValue>& values) {
  const std::string shown = " AND r.hidden = 0 AND p.stopped = 0";
  if (board.daily) {
    values.emplace_back(*board.daily);
    return shown + " AND u.daily = 1 AND r.daily = ? AND r.board IN ('ranked', 'free')";
  }
  values.emplace_back(board.kind);
  return shown + " AND r.board = ?";
}

// Each name's best run on a board, its first ranked 1: the best score, ties to the earlier
// submission (then the replay's id and its run, so the order is total).
std::string BestPerName(const BoardName& board, std::vector<SqlValue>& values) {
  return "SELECT r.name AS name, u.score AS score, r.submitted AS submitted, r.id AS rid, "
         "u.run AS run, ROW_NUMBER() OVER (PARTITION BY r.name ORDER BY u.score DESC, "
         "r.submitted, r.id, u.run) AS k" +
         std::string(kRunsOf) + OnBoard(board, values);
}

constexpr int64_t kHourMicros = int64_t{3600} * 1000000;

int64_t Number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

}  // namespace

std::unique_ptr<Store> Store::Open(const std::string& where, const DatabaseOptions& options,
                                   std::string& error) {
  auto store = std::unique_ptr<Store>(new Store());
  store->db_ = OpenDatabase(where, options, error);
  if (!store->db_ || !store->Migrate(error) ||
      !SettleDailySecret(*store->db_, where, options, store->secret_, error)) {
    return nullptr;
  }
  return store;
}

bool Store::Migrate(std::string& error) {
  Database& db = *db_;
  SqlResult made = db.Run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  if (!made.ok) {
    error = made.error;
    return false;
  }
  const std::vector<Step>& steps = Steps();
  for (;;) {
    SqlResult begun = db.Begin();
    if (!begun.ok) {
      error = begun.error;
      return false;
    }
    auto fail = [&](const std::string& why) {
      db.Run("ROLLBACK");
      error = why;
      return false;
    };
    if (!db.MigrationLock().empty()) {
      if (const SqlResult locked = db.Run(db.MigrationLock()); !locked.ok) {
        return fail(locked.error);
      }
    }
    const SqlResult version = db.Run("SELECT MAX(version) FROM schema_version");
    if (!version.ok) return fail(version.error);
    const int64_t at = version.rows.empty() ? 0 : Number(version.rows[0][0]);
    if (at > static_cast<int64_t>(steps.size())) {
      return fail("the database is at schema version " + std::to_string(at) +
                  ", newer than this server's " + std::to_string(steps.size()));
    }
    if (at == static_cast<int64_t>(steps.size())) {
      db.Run("COMMIT");
      break;
    }
    const Step& step = steps[static_cast<size_t>(at)];
    for (const char* statement : step.statements) {
      if (const SqlResult done = db.Run(db.Dialect(statement)); !done.ok) {
        return fail("schema step " + std::to_string(at + 1) + ": " + done.error);
      }
    }
    if (step.makesSecret) {
      const std::string secret = RandomHex(32);
      if (secret.empty()) return fail("no random bytes for the daily secret");
      const SqlResult kept =
          db.Run("INSERT INTO settings (key, value) VALUES ('daily_secret', ?)", {secret});
      if (!kept.ok) return fail(kept.error);
    }
    const SqlResult noted = db.Run("INSERT INTO schema_version (version) VALUES (?)", {at + 1});
    if (!noted.ok) return fail(noted.error);
    if (const SqlResult committed = db.Run("COMMIT"); !committed.ok) return fail(committed.error);
  }
  const SqlResult secret = db.Run("SELECT value FROM settings WHERE key = 'daily_secret'");
  if (!secret.ok || secret.rows.empty() || !secret.rows[0][0]) {
    error = "the database holds no daily secret";
    return false;
  }
  // The secret is kept as hex; the seeds are made from its bytes.
  const std::string& hex = *secret.rows[0][0];
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    secret_.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return true;
}

StoreOutcome Store::CheckToken(const std::string& name, const std::string& token) {
  std::lock_guard<std::mutex> hold(lock_);
  const SqlResult found = db_->Run("SELECT token_hash FROM players WHERE name = ?", {name});
  if (!found.ok || found.rows.empty() || !found.rows[0][0]) return StoreOutcome::Ok;
  if (SameSecret(Sha256Hex(token), *found.rows[0][0])) return StoreOutcome::Ok;
  return StoreOutcome::WrongToken;
}

bool Store::Known(const std::string& id) {
  std::lock_guard<std::mutex> hold(lock_);
  const SqlResult found = db_->Run("SELECT 1 FROM replays WHERE id = ?", {id});
  return found.ok && !found.rows.empty();
}

std::optional<std::pair<int32_t, int64_t>> Store::Place(const std::string& name,
                                                        const std::string& id, int32_t difficulty,
                                                        const BoardName& board) {
  std::vector<SqlValue> values = {int64_t{difficulty}};
  const std::string shown = OnBoard(board, values);
  std::vector<SqlValue> mine = values;
  mine.emplace_back(name);
  // The name's best there, in the boards' order.
  const SqlResult best =
      db_->Run("SELECT u.replay_id, u.run, u.score, r.submitted" + std::string(kRunsOf) + shown +
                   " AND r.name = ? ORDER BY u.score DESC, r.submitted, r.id, u.run LIMIT 1",
               mine);
  if (!best.ok || best.rows.empty()) return std::nullopt;
  const SqlRow& row = best.rows[0];
  if (!row[0] || *row[0] != id) return std::nullopt;
  const int64_t score = Number(row[2]);
  const int64_t submitted = Number(row[3]);
  // The names ahead: those with any run ahead of this one (their best is ahead then too).
  values.insert(values.end(), {score, score, submitted, submitted, id});
  const SqlResult ahead = db_->Run("SELECT COUNT(DISTINCT r.name)" + std::string(kRunsOf) + shown +
                                       " AND (u.score > ? OR (u.score = ? AND (r.submitted < ? OR "
                                       "(r.submitted = ? AND r.id < ?))))",
                                   values);
  if (!ahead.ok || ahead.rows.empty()) return std::nullopt;
  return std::pair<int32_t, int64_t>{static_cast<int32_t>(Number(row[1])),
                                     Number(ahead.rows[0][0]) + 1};
}

bool Store::PlaceRuns(Submitted& answer, const std::string& id) {
  const SqlResult replay =
      db_->Run("SELECT name, daily, board, flag, ticket FROM replays WHERE id = ?", {id});
  if (!replay.ok || replay.rows.empty()) return false;
  answer.name = replay.rows[0][0].value_or("");
  answer.daily = replay.rows[0][1];
  answer.board = replay.rows[0][2].value_or(kFreeBoard);
  answer.flag = replay.rows[0][3].value_or("");
  answer.ticket = replay.rows[0][4];
  const SqlResult runs = db_->Run(
      "SELECT run, difficulty, score, daily FROM runs WHERE replay_id = ? ORDER BY run", {id});
  if (!runs.ok) return false;
  answer.runs.clear();
  answer.dailyCounted = false;
  for (const SqlRow& row : runs.rows) {
    PlacedRun placed;
    placed.run = static_cast<int32_t>(Number(row[0]));
    placed.difficulty = static_cast<int32_t>(Number(row[1]));
    placed.score = static_cast<int32_t>(Number(row[2]));
    answer.dailyCounted = answer.dailyCounted || Number(row[3]) != 0;
    answer.runs.push_back(placed);
  }
  // At most one run a difficulty is the name's best there: one look per difficulty played.
  for (int32_t difficulty = 1; difficulty <= kDifficulties; ++difficulty) {
    const bool played =
        std::any_of(answer.runs.begin(), answer.runs.end(),
                    [difficulty](const PlacedRun& r) { return r.difficulty == difficulty; });
    if (!played) continue;
    for (const bool daily : {false, true}) {
      if (daily ? !(answer.dailyCounted && answer.daily && answer.runs[0].difficulty == difficulty)
                : answer.board == kFlaggedBoard) {
        continue;
      }
      const BoardName board{answer.board, daily ? answer.daily : std::nullopt};
      const auto place = Place(answer.name, id, difficulty, board);
      if (!place) continue;
      for (PlacedRun& run : answer.runs) {
        if (run.run != place->first) continue;
        (daily ? run.dailyPlace : run.place) = place->second;
      }
    }
  }
  return true;
}

Submitted Store::Duplicate(const std::string& id) {
  std::lock_guard<std::mutex> hold(lock_);
  return DuplicateHeld(id);
}

Submitted Store::DuplicateHeld(const std::string& id) {
  Submitted answer;
  // Its only copy may be in the lost file: not "kept" then, so the game sends it again later.
  if (db_->Lost()) {
    answer.outcome = StoreOutcome::DatabaseLost;
    return answer;
  }
  if (!db_->Begin().ok) return answer;
  const bool placed = PlaceRuns(answer, id);
  db_->Run("COMMIT");
  if (placed) answer.outcome = StoreOutcome::Duplicate;
  return answer;
}

Submitted Store::Submit(const Submission& submission, const NameLimits& limits, int64_t nowMicros) {
  std::lock_guard<std::mutex> hold(lock_);
  Submitted answer;
  Database& db = *db_;
  auto fail = [&](StoreOutcome outcome) {
    db.Run("ROLLBACK");
    Submitted failed;
    failed.outcome = outcome;
    return failed;
  };
  constexpr StoreOutcome kDown = StoreOutcome::DatabaseDown;
  if (db.Lost()) {
    answer.outcome = StoreOutcome::DatabaseLost;
    return answer;
  }
  if (const SqlResult begun = db.Begin(); !begun.ok) return answer;
  const SqlResult known = db.Run("SELECT 1 FROM replays WHERE id = ?", {submission.id});
  if (!known.ok) return fail(kDown);
  if (!known.rows.empty()) {
    // Sent twice, perhaps by two servers at once: the first one counted.
    if (!PlaceRuns(answer, submission.id)) return fail(kDown);
    db.Run("COMMIT");
    answer.outcome = StoreOutcome::Duplicate;
    return answer;
  }
  answer.token = submission.token;
  if (const StoreOutcome claimed = Claim(submission.name, answer.token, nowMicros);
      claimed != StoreOutcome::Ok) {
    return fail(claimed);
  }
  if (limits.runsPerHour > 0) {
    const SqlResult recent = db.Run("SELECT COUNT(*) FROM replays WHERE name = ? AND submitted > ?",
                                    {submission.name, nowMicros - kHourMicros});
    if (!recent.ok) return fail(kDown);
    if (Number(recent.rows[0][0]) >= limits.runsPerHour) return fail(StoreOutcome::TooManyRuns);
  }
  if (submission.ticket) {
    if (const StoreOutcome ticket = CheckTicket(submission, nowMicros);
        ticket != StoreOutcome::Ok) {
      return fail(ticket);
    }
  }
  const auto maybe = [](const std::optional<std::string>& text) {
    return text ? SqlValue(*text) : SqlValue(std::nullptr_t{});
  };
  const SqlValue flag =
      submission.flag.empty() ? SqlValue(std::nullptr_t{}) : SqlValue(submission.flag);
  const SqlResult kept = db.Run(
      "INSERT INTO replays (id, text, name, submitted, seed, daily, board, ticket, flag) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING",
      {submission.id, submission.text, submission.name, nowMicros, int64_t{submission.seed},
       maybe(submission.daily), submission.board, maybe(submission.ticket), flag});
  if (!kept.ok) return fail(kDown);
  if (kept.changed == 0) {
    // Kept by another server since this transaction looked: nothing of this one is added.
    db.Run("ROLLBACK");
    return DuplicateHeld(submission.id);
  }
  // A day's board takes each name's first attempt there, so a seed known all day cannot be
  // practised on and only the best try sent; a tool's session is no attempt.
  bool counts = false;
  if (submission.daily && submission.board != kToolBoard && !submission.runs.empty()) {
    const SqlResult attempt = db.Run(
        "INSERT INTO daily_attempts (name, daily, difficulty, replay_id) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (name, daily, difficulty) DO NOTHING",
        {submission.name, *submission.daily, int64_t{submission.runs[0].difficulty},
         submission.id});
    if (!attempt.ok) return fail(kDown);
    counts = attempt.changed == 1;
  }
  for (size_t i = 0; i < submission.runs.size(); ++i) {
    // Only a daily session's first run counts there; an assisted one was the attempt but
    // shows on no day's board.
    const bool assisted =
        submission.board == kAssistedBoard || submission.flag.starts_with(kAssistedFlag);
    const int64_t daily = counts && i == 0 && !assisted ? 1 : 0;
    const SqlResult run =
        db.Run("INSERT INTO runs (replay_id, run, difficulty, score, daily) VALUES (?, ?, ?, ?, ?)",
               {submission.id, static_cast<int64_t>(i + 1), int64_t{submission.runs[i].difficulty},
                int64_t{submission.runs[i].score}, daily});
    if (!run.ok) return fail(kDown);
  }
  if (!PlaceRuns(answer, submission.id)) return fail(kDown);
  if (const SqlResult committed = db.Run("COMMIT"); !committed.ok) return fail(kDown);
  answer.outcome = StoreOutcome::Stored;
  return answer;
}

StoreOutcome Store::Board(int32_t difficulty, const BoardName& board,
                          std::vector<BoardEntry>& entries) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<SqlValue> values = {int64_t{difficulty}};
  const SqlResult found =
      db_->Run("SELECT name, score, submitted, rid FROM (" + BestPerName(board, values) +
                   ") b WHERE k = 1 ORDER BY score DESC, submitted, rid, run LIMIT 100",
               values);
  entries.clear();
  if (!found.ok) return StoreOutcome::DatabaseDown;
  for (const SqlRow& row : found.rows) {
    entries.push_back(BoardEntry{static_cast<int64_t>(entries.size() + 1), row[0].value_or(""),
                                 static_cast<int32_t>(Number(row[1])), Number(row[2]),
                                 row[3].value_or("")});
  }
  return StoreOutcome::Ok;
}

StoreOutcome Store::ReplayText(const std::string& id, std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  const SqlResult found = db_->Run("SELECT text FROM replays WHERE id = ?", {id});
  if (!found.ok || found.rows.empty() || !found.rows[0][0]) return StoreOutcome::NotFound;
  text = *found.rows[0][0];
  return StoreOutcome::Ok;
}
