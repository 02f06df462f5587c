// The boards: players and their token hashes, the replays verified and the runs they played,
// kept in SQLite or PostgreSQL behind Database. Every call is one transaction, and may come
// from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/db.h"
#include "shell/replay.h"

// What a call of the store came to; the HTTP side answers each with its status and its line.
enum class StoreOutcome : int32_t {
  Ok,             // read or checked as asked
  Stored,         // a new replay and its runs, kept
  Duplicate,      // the replay was kept before: nothing is added
  NameTaken,      // the name was claimed by another submission at the same moment
  WrongToken,     // the name is claimed, and the token sent is not its token
  NotFound,       // no such replay
  NoRandomBytes,  // the system gave no random bytes for a new name's token
  DatabaseDown,   // the database failed or is not answering
};

struct PlacedRun {
  int32_t run = 0;  // from 1
  int32_t difficulty = 0;
  int32_t score = 0;
  std::optional<int64_t> place;       // on the all-time board, when it is the name's best there
  std::optional<int64_t> dailyPlace;  // likewise on the daily board
};

struct Submission {
  std::string name;
  std::string token;
  std::string id;  // SHA-256 of the text
  std::string text;
  uint32_t seed = 0;
  std::optional<std::string> daily;  // the daily board it counts for, "YYYY-MM-DD"
  std::vector<ReplayRun> runs;       // as played
};

struct Submitted {
  StoreOutcome outcome = StoreOutcome::DatabaseDown;
  // The rest when Stored or Duplicate.
  std::string name;   // the name the replay is kept under
  std::string token;  // on a new claim
  std::optional<std::string> daily;
  std::vector<PlacedRun> runs;
};

struct BoardEntry {
  int64_t place = 0;
  std::string name;
  int32_t score = 0;
  int64_t submitted = 0;  // microseconds since 1970, UTC
  std::string replay;     // its id
};

class Store {
 public:
  // Opens, creates or brings the schema up to date.
  static std::unique_ptr<Store> Open(const std::string& where, std::string& error);

  const std::string& DailySecret() const { return secret_; }
  // Without touching anything: WrongToken when `name` is claimed and `token` is not its token,
  // else Ok (a database that cannot tell is asked again when the replay is kept).
  StoreOutcome CheckToken(const std::string& name, const std::string& token);
  bool Known(const std::string& id);
  // A new replay once verified: Stored, Duplicate (kept meanwhile), NameTaken, WrongToken,
  // NoRandomBytes or DatabaseDown.
  Submitted Submit(const Submission& submission, int64_t nowMicros);
  // A replay kept before: Duplicate or DatabaseDown.
  Submitted Duplicate(const std::string& id);
  // The top 100 of a board, each name's best once: Ok, or DatabaseDown with `entries` empty.
  StoreOutcome Board(int32_t difficulty, const std::optional<std::string>& daily,
                     std::vector<BoardEntry>& entries);
  // A replay as it was sent: Ok or NotFound (also when the database cannot say).
  StoreOutcome ReplayText(const std::string& id, std::string& text);

 private:
  bool Migrate(std::string& error);
  // When the name's best on a board is in replay `id`: its run and its place.
  std::optional<std::pair<int32_t, int64_t>> Place(const std::string& name, const std::string& id,
                                                   int32_t difficulty,
                                                   const std::optional<std::string>& daily);
  bool PlaceRuns(Submitted& answer, const std::string& id);
  Submitted DuplicateHeld(const std::string& id);  // with lock_ held

  std::unique_ptr<Database> db_;
  std::mutex lock_;
  std::string secret_;
};
