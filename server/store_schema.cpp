// The store's schema, step by step, and bringing an older database up to it in place.
#include <map>
#include <set>

#include "server/play.h"
#include "server/store.h"

namespace {

// Each play once: the earliest replay of a play has its key, a later copy (kept before plays
// were compared) none, so it stays as it was for the moderators. Read by id a hundred at a
// time, so a large database is never in memory at once.
bool FillPlays(Database& db, std::string& error) {
  const SqlResult ids = db.Run("SELECT id FROM replays ORDER BY submitted, id");
  if (!ids.ok) return error = ids.error, false;
  std::set<std::string> seen;
  constexpr size_t kBatch = 100;
  for (size_t at = 0; at < ids.rows.size(); at += kBatch) {
    std::string sql = "SELECT id, text FROM replays WHERE id IN (";
    std::vector<SqlValue> values;
    for (size_t i = at; i < ids.rows.size() && i < at + kBatch; ++i) {
      sql += values.empty() ? "?" : ", ?";
      values.emplace_back(ids.rows[i][0].value_or(""));
    }
    const SqlResult texts = db.Run(sql + ")", values);
    if (!texts.ok) return error = texts.error, false;
    // In the order they were sent, not as the database gives them back.
    std::map<std::string, std::string> byId;
    for (const SqlRow& row : texts.rows) byId[row[0].value_or("")] = row[1].value_or("");
    for (const SqlValue& id : values) {
      const std::string& text = byId[std::get<std::string>(id)];
      Replay replay;
      std::string why;
      if (!ParseReplay(text, replay, why)) continue;  // left without a play
      const std::string play = PlayKey(replay);
      if (!seen.insert(play).second) continue;
      if (const SqlResult set = db.Run("UPDATE replays SET play = ? WHERE id = ?", {play, id});
          !set.ok) {
        return error = set.error, false;
      }
    }
  }
  return true;
}

// The first claim of a set of look-alike names keeps its fold; the later ones keep their names
// but no fold, so none more is claimed like them.
bool FillFolds(Database& db, std::string& error) {
  const SqlResult names = db.Run("SELECT name FROM players ORDER BY created, id");
  if (!names.ok) return error = names.error, false;
  std::set<std::string> seen;
  for (const SqlRow& row : names.rows) {
    const std::string folded = FoldedName(row[0].value_or(""));
    if (!seen.insert(folded).second) continue;
    if (const SqlResult set =
            db.Run("UPDATE players SET folded = ? WHERE name = ?", {folded, row[0].value_or("")});
        !set.ok) {
      return error = set.error, false;
    }
  }
  return true;
}

bool FillBest(Database& db, std::string& error) {
  for (const std::string& sql :
       {BestOfRuns(false),
        std::string("INSERT INTO best_scores (board, difficulty, score, names) SELECT board, "
                    "difficulty, score, COUNT(*) FROM best GROUP BY board, difficulty, score"),
        std::string("ANALYZE")}) {
    if (const SqlResult made = db.Run(sql); !made.ok) return error = made.error, false;
  }
  return FillFolds(db, error) && FillPlays(db, error);
}

}  // namespace

const std::vector<SchemaStep>& SchemaSteps() {
  static const std::vector<SchemaStep> steps = {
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
       true,
       nullptr},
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
       false,
       nullptr},
      // Boards that grow: each name's best a board kept as runs come, read by its index; a play
      // and a look-alike name taken once.
      {{"CREATE TABLE best (board TEXT NOT NULL, difficulty INTEGER NOT NULL, name TEXT NOT NULL, "
        "score INTEGER NOT NULL, submitted BIGINT NOT NULL, replay_id TEXT NOT NULL, "
        "run INTEGER NOT NULL, PRIMARY KEY (board, difficulty, name))",
        "CREATE INDEX best_order ON best (board, difficulty, score DESC, submitted, replay_id, "
        "run)",
        "CREATE INDEX best_by_name ON best (name)",
        // How many names have each score there: a place is counted over the scores ahead, not
        // over the names.
        "CREATE TABLE best_scores (board TEXT NOT NULL, difficulty INTEGER NOT NULL, "
        "score INTEGER NOT NULL, names INTEGER NOT NULL, PRIMARY KEY (board, difficulty, score))",
        "ALTER TABLE replays ADD COLUMN play TEXT", "ALTER TABLE players ADD COLUMN folded TEXT"},
       false,
       FillBest},
      {{"CREATE UNIQUE INDEX replays_by_play ON replays (play)",
        "CREATE UNIQUE INDEX players_by_fold ON players (folded)"},
       false,
       nullptr},
  };
  return steps;
}

std::string BestOfRuns(bool oneName) {
  // Each name's best run on a board, in the boards' order: the best score, ties to the earlier
  // submission (then the replay's id and its run, so the order is total). Never a hidden entry
  // or a stopped name's; a day's board takes each name's first attempt, ranked or free.
  const std::string from =
      " FROM runs u JOIN replays r ON r.id = u.replay_id JOIN players p ON p.name = r.name "
      "WHERE r.hidden = 0 AND p.stopped = 0" +
      std::string(oneName ? " AND r.name = ?" : "");
  const std::string columns =
      ", u.difficulty AS difficulty, r.name AS name, u.score AS score, r.submitted AS submitted, "
      "r.id AS rid, u.run AS run";
  return "INSERT INTO best (board, difficulty, name, score, submitted, replay_id, run) "
         "SELECT board, difficulty, name, score, submitted, rid, run FROM (SELECT b.*, "
         "ROW_NUMBER() OVER (PARTITION BY board, difficulty, name ORDER BY score DESC, "
         "submitted, rid, run) AS k FROM (SELECT r.board AS board" +
         columns + from + " AND r.board <> 'flagged' UNION ALL SELECT 'daily:' || r.daily" +
         columns + from +
         " AND u.daily = 1 AND r.daily IS NOT NULL AND r.board IN ('ranked', 'free')) b) c "
         "WHERE k = 1";
}
