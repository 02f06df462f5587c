// The boards: players and their token hashes, the replays verified and the runs they played,
// kept in SQLite or PostgreSQL behind Database. Every call is one transaction, and may come
// from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "server/db.h"
#include "shell/session/replay.h"

// What a call of the store came to; the HTTP side answers each with its status and its line.
enum class StoreOutcome : int32_t {
  Ok,               // read or checked as asked
  Stored,           // a new replay and its runs, kept
  Duplicate,        // the replay was kept before: nothing is added
  NameTaken,        // the name was claimed by another submission at the same moment
  NameLookAlike,    // a new name reads as one claimed (server/play.h's FoldedName)
  WrongToken,       // the name is claimed, and the token sent is not its token
  NotFound,         // no such replay
  NoSuchName,       // no such name
  NameStopped,      // the name was stopped by a moderator
  TooManyRuns,      // the name's submissions this hour are used up
  TooManyTickets,   // the name's tickets this hour are used up
  NoSuchTicket,     // the ticket named was never given out here
  TicketOfAnother,  // the ticket was given to another name
  TicketUsed,       // the ticket has counted for a session already
  TicketExpired,    // the ticket's time is over
  TicketMismatch,   // the session's first run is not on the ticket's seed and difficulty
  NoRandomBytes,    // the system gave no random bytes for a new name's token
  DatabaseDown,     // the database failed or is not answering
  DatabaseLost,     // the SQLite file was deleted or replaced under the server
};

// The boards: kRankedBoard, kFreeBoard or kToolBoard (server/ranking.h), or a day's.
struct BoardName {
  std::string kind;
  std::optional<std::string> daily;  // "YYYY-MM-DD": that day's board of ranked and free runs
};

// How many a name may do in an hour, 0: no limit.
struct NameLimits {
  int32_t runsPerHour = 0;
  int32_t ticketsPerHour = 0;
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
  std::string id;    // SHA-256 of the text
  std::string text;  // in the game's own form (server/play.h)
  std::string play;  // its PlayKey: one play is kept once, whatever its bytes
  uint32_t seed = 0;
  std::optional<std::string> daily;   // the daily board it counts for, "YYYY-MM-DD"
  std::vector<ReplayRun> runs;        // as played
  std::optional<std::string> ticket;  // the ticket it names
  // Its board: with a ticket, the board it goes on once the ticket holds (ranked, tool or
  // flagged); without, free or tool.
  std::string board;
  std::string flag;  // why a flagged one is held for review
};

struct Submitted {
  StoreOutcome outcome = StoreOutcome::DatabaseDown;
  // The rest when Stored or Duplicate.
  std::string id;     // of the replay kept: for a duplicate of a play, the one kept first
  std::string name;   // the name the replay is kept under
  std::string token;  // on a new claim
  std::optional<std::string> daily;
  bool dailyCounted = false;  // the name's first attempt on that day's board
  std::string board;
  std::string flag;
  std::optional<std::string> ticket;
  std::vector<PlacedRun> runs;
};

struct Ticket {
  std::string id;
  std::string name;
  uint32_t seed = 0;
  int32_t difficulty = 0;
  int64_t expires = 0;  // microseconds since 1970, UTC
};

struct Issued {
  StoreOutcome outcome = StoreOutcome::DatabaseDown;
  Ticket ticket;      // when Ok
  std::string token;  // on a new claim
};

struct AuditEntry {
  int64_t at = 0;  // microseconds since 1970, UTC
  std::string who, action, target, why;
};

struct FlaggedEntry {
  std::string replay, name, flag, ticket;
  int64_t submitted = 0;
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
  // Opens, creates or brings the schema up to date; refuses a database it cannot write.
  static std::unique_ptr<Store> Open(const std::string& where, const DatabaseOptions& options,
                                     std::string& error);

  const std::string& DailySecret() const { return secret_; }
  // Without touching anything: WrongToken when `name` is claimed and `token` is not its token,
  // else Ok (a database that cannot tell is asked again when the replay is kept).
  StoreOutcome CheckToken(const std::string& name, const std::string& token);
  // CheckToken, then NameStopped or TooManyRuns for a name that may not submit now.
  StoreOutcome CheckSubmitter(const std::string& name, const std::string& token,
                              const NameLimits& limits, int64_t nowMicros);
  bool Known(const std::string& id);
  // A new replay once verified: Stored, Duplicate (kept meanwhile, or its play kept under any
  // name, then nothing is added and no name claimed), NameTaken, WrongToken, NoRandomBytes or
  // DatabaseDown.
  // With a ticket also NoSuchTicket, TicketOfAnother, TicketUsed, TicketExpired or
  // TicketMismatch, and nothing kept; a ticket that holds is used up in the same transaction.
  Submitted Submit(const Submission& submission, const NameLimits& limits, int64_t nowMicros);
  // A one-use ticket for a ranked session, claiming the name as a submission does: Ok, WrongToken,
  // NameTaken, NameStopped, TooManyTickets, NoRandomBytes or DatabaseDown.
  Issued IssueTicket(const std::string& name, const std::string& token, int32_t difficulty,
                     int64_t lifeMicros, const NameLimits& limits, int64_t nowMicros);
  // A replay kept before: Duplicate or DatabaseDown.
  Submitted Duplicate(const std::string& id);
  // The top 100 of a board, each name's best once: Ok, or DatabaseDown with `entries` empty.
  // Hidden entries and stopped names are on none. Answered from memory for kBoardLife after a
  // read; a write by this server drops every board kept, another server's shows within that.
  StoreOutcome Board(int32_t difficulty, const BoardName& board, std::vector<BoardEntry>& entries);
  // A replay as it was kept: Ok or NotFound (also when the database cannot say).
  StoreOutcome ReplayText(const std::string& id, std::string& text);

  // Moderation, each step written to the audit with who, when and why: Ok, NotFound (no such
  // replay, or for "approve" none held for review), NoSuchName or DatabaseDown.
  StoreOutcome Hide(const std::string& id, bool hidden, const std::string& who,
                    const std::string& why, int64_t nowMicros);
  StoreOutcome Approve(const std::string& id, const std::string& who, const std::string& why,
                       int64_t nowMicros);
  StoreOutcome Stop(const std::string& name, bool stopped, const std::string& who,
                    const std::string& why, int64_t nowMicros);
  // The newest 500 steps, newest first.
  StoreOutcome Audit(std::vector<AuditEntry>& entries);
  // The sessions held for review, oldest first (not the hidden ones).
  StoreOutcome Flagged(std::vector<FlaggedEntry>& entries);

 private:
  bool Migrate(std::string& error);
  // When the name's best on a board is in replay `id`: its run and its place.
  std::optional<std::pair<int32_t, int64_t>> Place(const std::string& name, const std::string& id,
                                                   int32_t difficulty, const BoardName& board);
  // Claims `name` for `token` when nobody has it, else checks the token and the stop, inside a
  // transaction; `token` becomes the token to send back on a new claim.
  StoreOutcome Claim(const std::string& name, std::string& token, int64_t nowMicros);
  // A moderator's step on the replay `id` (or, with `id` empty, the name `name`).
  StoreOutcome Moderate(const std::string& sql, const std::vector<SqlValue>& values,
                        StoreOutcome none, const AuditEntry& entry, const std::string& id,
                        const std::string& name);
  StoreOutcome CheckTicket(const Submission& submission, int64_t nowMicros);
  bool PlaceRuns(Submitted& answer, const std::string& id);
  Submitted DuplicateHeld(const std::string& id);  // with lock_ held
  // The replay of `play` when one was kept: a duplicate for its own name, else nothing kept
  // either way. Nullopt when the play is new. In the open transaction.
  std::optional<std::string> KeptPlay(const std::string& play);
  // The submission's best run of each difficulty, onto the name's best of each board it is on.
  bool KeepBest(const Submission& submission, int64_t nowMicros, bool daily);
  // Names a score on a board gains or loses, (board, difficulty, score) to the change: applied in
  // that order, so two servers take the counts' rows in one order and never wait on each other.
  using ScoreCounts = std::map<std::tuple<std::string, int64_t, int64_t>, int64_t>;
  bool CountScores(const ScoreCounts& changes);
  bool CountNameScores(const std::string& name, int64_t sign, ScoreCounts& changes);
  // The name's best of every board worked out again from its runs, after a moderator's step.
  bool RebuildBest(const std::string& name);
  void ForgetBoards();  // after a write

  std::unique_ptr<Database> db_;
  std::mutex lock_;
  std::string secret_;

  struct KeptBoard {
    std::vector<BoardEntry> entries;
    std::chrono::steady_clock::time_point read;
  };
  std::mutex boardsLock_;  // apart from lock_: a board read waits for no submission
  std::map<std::string, KeptBoard> boards_;
  uint64_t writes_ = 0;  // a read begun before a write keeps nothing
};

// Boards are kept in memory this long after a read.
inline constexpr std::chrono::milliseconds kBoardLife{2000};
// The SQL that fills `best` from the runs kept, for one name ('?') or for all.
std::string BestOfRuns(bool oneName);

// The schema, step by step (server/store_schema.cpp); a database at version N runs the steps
// after N, each in its own transaction with the version it reaches. Written for both SQLite and
// PostgreSQL.
struct SchemaStep {
  std::vector<const char*> statements;
  bool makesSecret;  // the daily seeds' secret is drawn here, once for every server
  // Works out what the step's new tables and columns hold from the rows there, after the
  // statements: false with `error`.
  bool (*fill)(Database& db, std::string& error);
};
const std::vector<SchemaStep>& SchemaSteps();
