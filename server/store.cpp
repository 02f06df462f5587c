#include "server/store.h"

#include "server/crypto.h"
#include "server/db_guard.h"
#include "server/ranking.h"
#include "shell/online/scores.h"

namespace {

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
  const std::vector<SchemaStep>& steps = SchemaSteps();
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
    const SchemaStep& step = steps[static_cast<size_t>(at)];
    const std::string where = "schema step " + std::to_string(at + 1) + ": ";
    for (const char* statement : step.statements) {
      if (const SqlResult done = db.Run(db.Dialect(statement)); !done.ok) {
        return fail(where + done.error);
      }
    }
    if (std::string why; step.fill && !step.fill(db, why)) return fail(where + why);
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

std::optional<std::string> Store::KeptPlay(const std::string& play) {
  const SqlResult found = db_->Run("SELECT id FROM replays WHERE play = ?", {play});
  if (!found.ok) return std::string();  // cannot tell: the caller fails
  if (found.rows.empty() || !found.rows[0][0]) return std::nullopt;
  return *found.rows[0][0];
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
  // The same play in other bytes (a line end, a comment, another date, the lines moved): the
  // first one sent is the entry, under its name, whoever sends it again.
  if (const std::optional<std::string> first = KeptPlay(submission.play)) {
    if (first->empty()) return fail(kDown);
    if (!PlaceRuns(answer, *first)) return fail(kDown);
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
      "INSERT INTO replays (id, text, name, submitted, seed, daily, board, ticket, flag, play) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
      {submission.id, submission.text, submission.name, nowMicros, int64_t{submission.seed},
       maybe(submission.daily), submission.board, maybe(submission.ticket), flag, submission.play});
  if (!kept.ok) return fail(kDown);
  if (kept.changed == 0) {
    // Kept by another server since this transaction looked, these bytes or this play: nothing
    // of this one is added.
    db.Run("ROLLBACK");
    if (!db.Begin().ok) return answer;
    std::optional<std::string> first = KeptPlay(submission.play);
    if (!first || first->empty()) first = submission.id;
    const bool placed = PlaceRuns(answer, *first);
    db.Run("COMMIT");
    if (placed) answer.outcome = StoreOutcome::Duplicate;
    return answer;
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
  // A day's board shows ranked and free attempts; one held for review comes on when approved.
  const bool daily = counts && (submission.board == kRankedBoard || submission.board == kFreeBoard);
  if (!KeepBest(submission, nowMicros, daily)) return fail(kDown);
  if (!PlaceRuns(answer, submission.id)) return fail(kDown);
  if (const SqlResult committed = db.Run("COMMIT"); !committed.ok) return fail(kDown);
  ForgetBoards();
  answer.outcome = StoreOutcome::Stored;
  return answer;
}

StoreOutcome Store::ReplayText(const std::string& id, std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  const SqlResult found = db_->Run("SELECT text FROM replays WHERE id = ?", {id});
  if (!found.ok || found.rows.empty() || !found.rows[0][0]) return StoreOutcome::NotFound;
  text = *found.rows[0][0];
  return StoreOutcome::Ok;
}
