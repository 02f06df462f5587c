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
#include "shell/session/replay.h"

// What a call of the store came to; the HTTP side answers each with its status and its line.
enum class StoreOutcome : int32_t {
  Ok,               // read or checked as asked
  Stored,           // a new replay and its runs, kept
  Duplicate,        // the replay was kept before: nothing is added
  NameTaken,        // the name was claimed by another submission at the same moment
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
  std::string id;  // SHA-256 of the text
  std::string text;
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
  // A new replay once verified: Stored, Duplicate (kept meanwhile), NameTaken, WrongToken,
  // NoRandomBytes or DatabaseDown.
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
  // Hidden entries and stopped names are on none.
  StoreOutcome Board(int32_t difficulty, const BoardName& board, std::vector<BoardEntry>& entries);
  // A replay as it was sent: Ok or NotFound (also when the database cannot say).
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
  StoreOutcome Moderate(const std::string& sql, const std::vector<SqlValue>& values,
                        StoreOutcome none, const AuditEntry& entry);
  StoreOutcome CheckTicket(const Submission& submission, int64_t nowMicros);
  bool PlaceRuns(Submitted& answer, const std::string& id);
  Submitted DuplicateHeld(const std::string& id);  // with lock_ held

  std::unique_ptr<Database> db_;
  std::mutex lock_;
  std::string secret_;
};
