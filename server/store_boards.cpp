// The boards: each name's best on every board kept in `best` as runs come in, places counted on
// its index, and the top of each board kept in memory a moment.
#include <algorithm>

#include "game/run_state.h"
#include "server/ranking.h"
#include "server/store.h"

namespace {

// A null column counts as 0. std::stoll throws on text that does not begin with a number, so this
// is for integer columns only.
int64_t Number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

constexpr int32_t kBoardShown = 100;

// A board's rows in `best`: its kind, or "daily:YYYY-MM-DD" for a day's.
std::string BoardKey(const BoardName& board) {
  // With a day set the kind is ignored: {"x", "2024-05-01"} gives "daily:2024-05-01". KeepBest
  // builds the same string by hand, and the two must stay alike or Place and Board would miss the
  // rows it writes.
  return board.daily ? "daily:" + *board.daily : board.kind;
}

}  // namespace

// Clearing and counting happen under one lock, so a Board call that noted the old count before its
// query finds it changed and does not put old rows back. Moderate calls this with lock_ held, so
// boardsLock_ may be taken inside lock_; Board never holds both, which keeps the two from
// deadlocking.
void Store::ForgetBoards() {
  std::lock_guard<std::mutex> hold(boardsLock_);
  boards_.clear();
  ++writes_;
}

bool Store::KeepBest(const Submission& submission, int64_t nowMicros, bool daily) {
  // Better than the name's best there: a higher score, or the same and earlier in the boards'
  // order. Another server's submission under the same name waits on the name's row (Claim).
  ScoreCounts changes;
  // Puts one run on one board if it beats the name's row there. True also means the old row stays;
  // false means only that the database failed. Score counts are gathered in `changes` and written
  // once at the end.
  const auto keep = [&](const std::string& board, int32_t difficulty, size_t run) {
    const int64_t score = submission.runs[run].score, number = static_cast<int64_t>(run + 1);
    const SqlResult old = db_->Run(
        "SELECT score, submitted, replay_id, run FROM best WHERE board = ? AND difficulty = ? "
        "AND name = ?",
        {board, int64_t{difficulty}, submission.name});
    if (!old.ok) return false;
    if (!old.rows.empty()) {
      const SqlRow& row = old.rows[0];
      const int64_t oldScore = Number(row[0]), oldAt = Number(row[1]);
      const std::string oldId = row[2].value_or("");
      // The same order as the ORDER BY in Board and the comparison in Place: score, then time,
      // replay id and run. All three must change together, or a place told to a player would
      // differ from the board shown. An old 500 at time 10 stays against a new 500 at time 20, but
      // falls to a 510.
      const bool better = score != oldScore        ? score > oldScore
                          : nowMicros != oldAt     ? nowMicros < oldAt
                          : submission.id != oldId ? submission.id < oldId
                                                   : number < Number(row[3]);
      if (!better) return true;
      // Going from 500 to 510 leaves -1 at 500 and +1 at 510. A tie won on time nets to 0 at one
      // key, which CountScores skips.
      --changes[{board, difficulty, oldScore}];
    }
    ++changes[{board, difficulty, score}];
    return db_
        ->Run(
            "INSERT INTO best (board, difficulty, name, score, submitted, replay_id, run) "
            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (board, difficulty, name) DO UPDATE SET "
            "score = excluded.score, submitted = excluded.submitted, "
            "replay_id = excluded.replay_id, run = excluded.run",
            {board, int64_t{difficulty}, submission.name, score, nowMicros, submission.id, number})
        .ok;
  };
  // A flagged submission goes on no all-time board, though its daily attempt below may still
  // count.
  if (submission.board != kFlaggedBoard) {
    for (int32_t difficulty = 1; difficulty <= kDifficulties; ++difficulty) {
      std::optional<size_t> best;
      for (size_t i = 0; i < submission.runs.size(); ++i) {
        if (submission.runs[i].difficulty != difficulty) continue;
        // Strictly higher, so of equal runs the earliest stays, as the boards' order wants: 300,
        // 450, 450 picks index 1, kept as run 2.
        if (!best || submission.runs[i].score > submission.runs[*best].score) best = i;
      }
      if (best && !keep(submission.board, difficulty, *best)) return false;
    }
  }
  // Only the first run counts for the day. `daily` may be true only when the submission has a day
  // and at least one run, since both are read here unchecked.
  if (daily && !keep("daily:" + *submission.daily, submission.runs[0].difficulty, 0)) return false;
  return CountScores(changes);
}

bool Store::CountScores(const ScoreCounts& changes) {
  for (const auto& [key, change] : changes) {
    const auto& [board, difficulty, score] = key;
    if (change == 0) continue;
    const std::vector<SqlValue> where = {board, difficulty, score};
    if (change > 0) {
      if (!db_->Run("INSERT INTO best_scores (board, difficulty, score, names) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (board, difficulty, score) DO UPDATE SET "
                    "names = best_scores.names + excluded.names",
                    {board, difficulty, score, change})
               .ok) {
        return false;
      }
      continue;
    }
    // The change is negative here, so adding it takes names away. A row at 1 with a change of -1
    // reaches 0 and the DELETE drops it.
    if (!db_->Run("UPDATE best_scores SET names = names + ? WHERE board = ? AND difficulty = ? "
                  "AND score = ?",
                  {change, board, difficulty, score})
             .ok ||
        !db_->Run("DELETE FROM best_scores WHERE board = ? AND difficulty = ? AND score = ? AND "
                  "names <= 0",
                  where)
             .ok) {
      return false;
    }
  }
  return true;
}

// Adds `sign` for each of the name's rows in `best`, onto what `changes` already holds. On false
// the changes may be incomplete and must not be applied.
bool Store::CountNameScores(const std::string& name, int64_t sign, ScoreCounts& changes) {
  const SqlResult rows =
      db_->Run("SELECT board, difficulty, score FROM best WHERE name = ?", {name});
  for (const SqlRow& row : rows.rows) {
    changes[{row[0].value_or(""), Number(row[1]), Number(row[2])}] += sign;
  }
  return rows.ok;
}

// The order matters: the old rows are counted out before the DELETE and the new ones counted in
// after the refill. If a 900 is hidden and a 700 is next, 900 gets -1 and 700 gets +1, while
// untouched boards net to 0. The steps need one open transaction, as Moderate gives them, so that
// a failure midway can be rolled back.
bool Store::RebuildBest(const std::string& name) {
  ScoreCounts changes;
  return CountNameScores(name, -1, changes) &&
         db_->Run("DELETE FROM best WHERE name = ?", {name}).ok &&
         db_->Run(BestOfRuns(true), {name, name}).ok && CountNameScores(name, 1, changes) &&
         CountScores(changes);
}

std::optional<std::pair<int32_t, int64_t>> Store::Place(const std::string& name,
                                                        const std::string& id, int32_t difficulty,
                                                        const BoardName& board) {
  const std::string key = BoardKey(board);
  const SqlResult best = db_->Run(
      "SELECT replay_id, run, score, submitted FROM best WHERE board = ? AND difficulty = ? AND "
      "name = ?",
      {key, int64_t{difficulty}, name});
  // No row and a failed query look alike to the caller: PlaceRuns then leaves the place empty and
  // still succeeds.
  if (!best.ok || best.rows.empty()) return std::nullopt;
  const SqlRow& row = best.rows[0];
  if (!row[0] || *row[0] != id) return std::nullopt;
  const int64_t run = Number(row[1]), score = Number(row[2]), submitted = Number(row[3]);
  // The names ahead: those of each higher score, counted, and those of the same score earlier,
  // on the board's index.
  const SqlResult ahead = db_->Run(
      "SELECT (SELECT COALESCE(SUM(names), 0) FROM best_scores WHERE board = ? AND "
      "difficulty = ? AND score > ?) + "
      "(SELECT COUNT(*) FROM best WHERE board = ? AND difficulty = ? AND score = ? AND "
      "(submitted < ? OR (submitted = ? AND (replay_id < ? OR (replay_id = ? AND run < ?)))))",
      {key, int64_t{difficulty}, score, key, int64_t{difficulty}, score, submitted, submitted, id,
       id, run});
  if (!ahead.ok || ahead.rows.empty()) return std::nullopt;
  // Three names with higher scores and one with the same score but earlier make 4 ahead, so place
  // 5.
  return std::pair<int32_t, int64_t>{static_cast<int32_t>(run), Number(ahead.rows[0][0]) + 1};
}

bool Store::PlaceRuns(Submitted& answer, const std::string& id) {
  const SqlResult replay =
      db_->Run("SELECT name, daily, board, flag, ticket FROM replays WHERE id = ?", {id});
  if (!replay.ok || replay.rows.empty()) return false;
  answer.id = id;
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
      // KeepBest puts only the first run on a day's board, so the daily place is looked up for
      // that run's difficulty alone. Flagged replays have no all-time place to find.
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

StoreOutcome Store::Board(int32_t difficulty, const BoardName& board,
                          std::vector<BoardEntry>& entries) {
  const std::string key = BoardKey(board);
  const std::string kept = key + "/" + std::to_string(difficulty);
  // Taken before the query, so time spent waiting for lock_ or the database counts towards the
  // kept board's age.
  const auto now = std::chrono::steady_clock::now();
  uint64_t writes = 0;
  {
    std::lock_guard<std::mutex> hold(boardsLock_);
    if (const auto it = boards_.find(kept);
        it != boards_.end() && now - it->second.read < kBoardLife) {
      entries = it->second.entries;
      return StoreOutcome::Ok;
    }
    // Noted before the rows are read, so a write that lands in between is noticed below.
    writes = writes_;
  }
  entries.clear();
  {
    std::lock_guard<std::mutex> hold(lock_);
    const SqlResult found = db_->Run(
        "SELECT name, score, submitted, replay_id FROM best WHERE board = ? AND difficulty = ? "
        "ORDER BY score DESC, submitted, replay_id, run LIMIT ?",
        {key, int64_t{difficulty}, int64_t{kBoardShown}});
    if (!found.ok) return StoreOutcome::DatabaseDown;
    for (const SqlRow& row : found.rows) {
      // The size before the push gives the place, from 1. Equal scores get places of their own, as
      // in Place.
      entries.push_back(BoardEntry{static_cast<int64_t>(entries.size() + 1), row[0].value_or(""),
                                   static_cast<int32_t>(Number(row[1])), Number(row[2]),
                                   row[3].value_or("")});
    }
  }
  std::lock_guard<std::mutex> hold(boardsLock_);
  // After a write meanwhile the caller still gets the rows read, but they are not kept for others.
  if (writes == writes_) {
    // Yesterday's boards and the like go once they are stale.
    std::erase_if(boards_, [now](const auto& b) { return now - b.second.read >= kBoardLife; });
    boards_[kept] = KeptBoard{entries, now};
  }
  return StoreOutcome::Ok;
}
