// The store's side of ranked play and of moderation: tickets, the limits per name, hiding and
// stopping, and the audit of every step taken.
#include "server/crypto.h"
#include "server/play.h"
#include "server/ranking.h"
#include "server/store.h"
#include "shell/online/scores.h"

namespace {

int64_t Number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

constexpr int64_t kHourMicros = int64_t{3600} * 1000000;
constexpr int32_t kAuditShown = 500;

}  // namespace

StoreOutcome Store::Claim(const std::string& name, std::string& token, int64_t nowMicros) {
  Database& db = *db_;
  // The name's row is held to the end: its submissions on several servers keep its best one at a
  // time.
  const std::string owner =
      db.Dialect("SELECT token_hash, stopped FROM players WHERE name = ? FOR_UPDATE");
  SqlResult player = db.Run(owner, {name});
  if (!player.ok) return StoreOutcome::DatabaseDown;
  if (player.rows.empty()) {
    // mia, Mia and M1a are one name to a reader of the board: the first claim has them all.
    const std::string folded = FoldedName(name);
    const SqlResult alike = db.Run("SELECT 1 FROM players WHERE folded = ?", {folded});
    if (!alike.ok) return StoreOutcome::DatabaseDown;
    if (!alike.rows.empty()) return StoreOutcome::NameLookAlike;
    // A game brings a token of its own to a first claim, kept before it sent it, so an
    // answer lost on the way costs it nothing; anything else gets one of ours.
    token = ValidToken(token) ? token : RandomHex(32);
    if (token.empty()) return StoreOutcome::NoRandomBytes;
    // Another server may claim it at the same moment: the first to commit has it.
    const SqlResult claimed = db.Run(
        "INSERT INTO players (name, token_hash, created, folded) VALUES (?, ?, ?, ?) "
        "ON CONFLICT DO NOTHING",
        {name, Sha256Hex(token), nowMicros, folded});
    if (!claimed.ok) return StoreOutcome::DatabaseDown;
    if (claimed.changed == 1) return StoreOutcome::Ok;
    // Claimed meanwhile (the insert waited for that claim to commit): with the same token it
    // was this player's own, sent to two servers at once.
    player = db.Run(owner, {name});
    if (!player.ok) return StoreOutcome::DatabaseDown;
    // No row of that name: what the insert met was a look-alike's claim.
    if (player.rows.empty()) return StoreOutcome::NameLookAlike;
  }
  const SqlRow& row = player.rows[0];
  if (!row[0] || !SameSecret(Sha256Hex(token), *row[0])) return StoreOutcome::WrongToken;
  token.clear();  // nothing new to send back
  return Number(row[1]) != 0 ? StoreOutcome::NameStopped : StoreOutcome::Ok;
}

StoreOutcome Store::CheckTicket(const Submission& submission, int64_t nowMicros) {
  Database& db = *db_;
  const SqlResult found =
      db.Run("SELECT name, seed, difficulty, expires, used_by FROM tickets WHERE id = ?",
             {*submission.ticket});
  if (!found.ok) return StoreOutcome::DatabaseDown;
  if (found.rows.empty()) return StoreOutcome::NoSuchTicket;
  const SqlRow& row = found.rows[0];
  if (row[0].value_or("") != submission.name) return StoreOutcome::TicketOfAnother;
  if (row[4]) return StoreOutcome::TicketUsed;
  if (Number(row[3]) <= nowMicros) return StoreOutcome::TicketExpired;
  if (Number(row[1]) != int64_t{submission.seed} || submission.runs.empty() ||
      Number(row[2]) != submission.runs[0].difficulty) {
    return StoreOutcome::TicketMismatch;
  }
  // Two servers may take it at once: the first to mark it has it.
  const SqlResult used = db.Run("UPDATE tickets SET used_by = ? WHERE id = ? AND used_by IS NULL",
                                {submission.id, *submission.ticket});
  if (!used.ok) return StoreOutcome::DatabaseDown;
  return used.changed == 1 ? StoreOutcome::Ok : StoreOutcome::TicketUsed;
}

StoreOutcome Store::CheckSubmitter(const std::string& name, const std::string& token,
                                   const NameLimits& limits, int64_t nowMicros) {
  if (const StoreOutcome checked = CheckToken(name, token); checked != StoreOutcome::Ok) {
    return checked;
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (db_->Lost()) return StoreOutcome::DatabaseLost;  // before a verifier is spent on it
  // A database that cannot tell is asked again when the replay is kept.
  const SqlResult player = db_->Run("SELECT stopped FROM players WHERE name = ?", {name});
  if (player.ok && !player.rows.empty() && Number(player.rows[0][0]) != 0) {
    return StoreOutcome::NameStopped;
  }
  if (limits.runsPerHour <= 0) return StoreOutcome::Ok;
  const SqlResult recent = db_->Run("SELECT COUNT(*) FROM replays WHERE name = ? AND submitted > ?",
                                    {name, nowMicros - kHourMicros});
  if (recent.ok && !recent.rows.empty() && Number(recent.rows[0][0]) >= limits.runsPerHour) {
    return StoreOutcome::TooManyRuns;
  }
  return StoreOutcome::Ok;
}

Issued Store::IssueTicket(const std::string& name, const std::string& token, int32_t difficulty,
                          int64_t lifeMicros, const NameLimits& limits, int64_t nowMicros) {
  std::lock_guard<std::mutex> hold(lock_);
  Database& db = *db_;
  Issued issued;
  auto fail = [&](StoreOutcome outcome) {
    db.Run("ROLLBACK");
    Issued failed;
    failed.outcome = outcome;
    return failed;
  };
  if (db.Lost()) {
    issued.outcome = StoreOutcome::DatabaseLost;
    return issued;
  }
  if (!db.Begin().ok) return issued;
  issued.token = token;
  if (const StoreOutcome claimed = Claim(name, issued.token, nowMicros);
      claimed != StoreOutcome::Ok) {
    return fail(claimed);
  }
  if (limits.ticketsPerHour > 0) {
    const SqlResult recent = db.Run("SELECT COUNT(*) FROM tickets WHERE name = ? AND issued > ?",
                                    {name, nowMicros - kHourMicros});
    if (!recent.ok) return fail(StoreOutcome::DatabaseDown);
    if (Number(recent.rows[0][0]) >= limits.ticketsPerHour) {
      return fail(StoreOutcome::TooManyTickets);
    }
  }
  // The seed is the server's, so no player picks a course they know.
  const std::string id = RandomHex(16);
  const std::string seed = RandomHex(4);
  if (id.empty() || seed.empty()) return fail(StoreOutcome::NoRandomBytes);
  Ticket& ticket = issued.ticket;
  ticket = Ticket{id, name, static_cast<uint32_t>(std::stoul(seed, nullptr, 16)), difficulty,
                  nowMicros + lifeMicros};
  const SqlResult kept = db.Run(
      "INSERT INTO tickets (id, name, seed, difficulty, issued, expires) VALUES (?, ?, ?, ?, ?, ?)",
      {id, name, int64_t{ticket.seed}, int64_t{difficulty}, nowMicros, ticket.expires});
  if (!kept.ok || !db.Run("COMMIT").ok) return fail(StoreOutcome::DatabaseDown);
  issued.outcome = StoreOutcome::Ok;
  return issued;
}

StoreOutcome Store::Moderate(const std::string& sql, const std::vector<SqlValue>& values,
                             StoreOutcome none, const AuditEntry& entry, const std::string& id,
                             const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  Database& db = *db_;
  if (db.Lost()) return StoreOutcome::DatabaseLost;
  if (!db.Begin().ok) return StoreOutcome::DatabaseDown;
  const SqlResult changed = db.Run(sql, values);
  if (!changed.ok || changed.changed == 0) {
    db.Run("ROLLBACK");
    return changed.ok ? none : StoreOutcome::DatabaseDown;
  }
  // The name's boards change with it: its best there is worked out again.
  std::string whose = name;
  if (!id.empty()) {
    const SqlResult owner = db.Run("SELECT name FROM replays WHERE id = ?", {id});
    if (owner.ok && !owner.rows.empty()) whose = owner.rows[0][0].value_or("");
  }
  db.Run(db.Dialect("SELECT 1 FROM players WHERE name = ? FOR_UPDATE"), {whose});
  const SqlResult noted =
      db.Run("INSERT INTO audit (at, who, action, target, why) VALUES (?, ?, ?, ?, ?)",
             {entry.at, entry.who, entry.action, entry.target, entry.why});
  if (!noted.ok || !RebuildBest(whose) || !db.Run("COMMIT").ok) {
    db.Run("ROLLBACK");
    return StoreOutcome::DatabaseDown;
  }
  ForgetBoards();
  return StoreOutcome::Ok;
}

StoreOutcome Store::Hide(const std::string& id, bool hidden, const std::string& who,
                         const std::string& why, int64_t nowMicros) {
  return Moderate("UPDATE replays SET hidden = ? WHERE id = ?", {int64_t{hidden ? 1 : 0}, id},
                  StoreOutcome::NotFound,
                  AuditEntry{nowMicros, who, hidden ? "hide" : "restore entry", id, why}, id, "");
}

StoreOutcome Store::Approve(const std::string& id, const std::string& who, const std::string& why,
                            int64_t nowMicros) {
  // Back on the board it was held from: assisted for a slower session, ranked on a ticket, free
  // for a day's attempt without.
  return Moderate(
      "UPDATE replays SET board = CASE WHEN flag LIKE ? THEN ? WHEN ticket IS NULL THEN ? ELSE ? "
      "END WHERE id = ? AND board = ?",
      {std::string(kAssistedFlag) + "%", std::string(kAssistedBoard), std::string(kFreeBoard),
       std::string(kRankedBoard), id, std::string(kFlaggedBoard)},
      StoreOutcome::NotFound, AuditEntry{nowMicros, who, "approve", id, why}, id, "");
}

StoreOutcome Store::Stop(const std::string& name, bool stopped, const std::string& who,
                         const std::string& why, int64_t nowMicros) {
  return Moderate("UPDATE players SET stopped = ? WHERE name = ?", {int64_t{stopped ? 1 : 0}, name},
                  StoreOutcome::NoSuchName,
                  AuditEntry{nowMicros, who, stopped ? "stop name" : "restore name", name, why}, "",
                  name);
}

StoreOutcome Store::Audit(std::vector<AuditEntry>& entries) {
  std::lock_guard<std::mutex> hold(lock_);
  entries.clear();
  const SqlResult found =
      db_->Run("SELECT at, who, action, target, why FROM audit ORDER BY id DESC LIMIT ?",
               {int64_t{kAuditShown}});
  if (!found.ok) return StoreOutcome::DatabaseDown;
  for (const SqlRow& row : found.rows) {
    entries.push_back(AuditEntry{Number(row[0]), row[1].value_or(""), row[2].value_or(""),
                                 row[3].value_or(""), row[4].value_or("")});
  }
  return StoreOutcome::Ok;
}

StoreOutcome Store::Flagged(std::vector<FlaggedEntry>& entries) {
  std::lock_guard<std::mutex> hold(lock_);
  entries.clear();
  const SqlResult found = db_->Run(
      "SELECT id, name, flag, ticket, submitted FROM replays WHERE board = ? AND hidden = 0 "
      "ORDER BY submitted, id LIMIT 500",
      {std::string(kFlaggedBoard)});
  if (!found.ok) return StoreOutcome::DatabaseDown;
  for (const SqlRow& row : found.rows) {
    entries.push_back(FlaggedEntry{row[0].value_or(""), row[1].value_or(""), row[2].value_or(""),
                                   row[3].value_or(""), Number(row[4])});
  }
  return StoreOutcome::Ok;
}
