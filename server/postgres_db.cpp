#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "server/db.h"

std::unique_ptr<Database> OpenPostgres(const std::string& url, const DatabaseOptions& options,
                                       std::string& error);

namespace {

using Clock = std::chrono::steady_clock;

// '?' placeholders become $1, $2, ... (the statements hold no '?' in strings).
std::string Numbered(const std::string& sql) {
  std::string out;
  int32_t next = 1;
  for (const char c : sql) {
    if (c == '?') {
      out += '$';
      out += std::to_string(next++);
    } else {
      out += c;
    }
  }
  return out;
}

std::string MessageOf(PGconn* connection) {
  std::string message = connection ? PQerrorMessage(connection) : "out of memory";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// Until the socket can be read (or written), or the deadline: false at the deadline.
bool Ready(PGconn* connection, bool write, Clock::time_point deadline) {
  pollfd polled{PQsocket(connection), static_cast<short>(write ? POLLIN | POLLOUT : POLLIN), 0};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const int ready = poll(&polled, 1, static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // libpq tells the error
  }
}

// Every wait is bounded: a database that stops answering (a stopped backend, a network that
// drops everything) gives an error in time, never a hung request. The server's own
// statement_timeout comes first while it answers at all, and keeps the connection.
class Postgres : public Database {
 public:
  Postgres(std::string url, const DatabaseOptions& options)
      : url_(std::move(url)), options_(options) {}
  ~Postgres() override { Drop(); }

  bool Connect(std::string& error) {
    const std::string seconds = std::to_string(options_.connectSeconds);
    // The URL's own connect_timeout, when it has one, wins: it comes after.
    const char* const keys[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {seconds.c_str(), url_.c_str(), nullptr};
    connection_ = PQconnectdbParams(keys, values, 1);
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK ||
        PQsetnonblocking(connection_, 1) != 0) {
      error = MessageOf(connection_);
      Drop();
      return false;
    }
    const std::string ms = std::to_string(int64_t{options_.statementSeconds} * 1000);
    // Warnings of CREATE ... IF NOT EXISTS and the like are not the log's business; a server
    // stalled amid a transaction must not hold its locks for ever.
    for (const std::string& set :
         {std::string("SET client_min_messages = warning"), "SET statement_timeout = " + ms,
          "SET idle_in_transaction_session_timeout = " + ms}) {
      PGresult* done = Exec(set, {}, error);
      const bool ok = done && PQresultStatus(done) == PGRES_COMMAND_OK;
      PQclear(done);
      if (!ok) {
        if (error.empty()) error = MessageOf(connection_);
        Drop();
        return false;
      }
    }
    return true;
  }

  SqlResult Run(const std::string& sql, const std::vector<SqlValue>& values) override {
    SqlResult result;
    const bool ends = sql == "COMMIT" || sql == "ROLLBACK";
    if (!connection_ && inTransaction_) {
      // The transaction went with its connection: none of it was kept, and nothing more may run
      // as if it were still open.
      if (ends) inTransaction_ = false;
      result.ok = sql == "ROLLBACK";
      if (!result.ok) result.error = "the connection to the database was lost in a transaction";
      return result;
    }
    if (!connection_ && !Reconnect(result.error)) return result;
    PGresult* answer = Exec(sql, values, result.error);
    if (ends) inTransaction_ = false;
    const ExecStatusType status = PQresultStatus(answer);
    if (!answer || (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)) {
      if (result.error.empty()) result.error = MessageOf(connection_);
      // A server restarted or gone under us: a new connection at the next statement.
      if (connection_ && PQstatus(connection_) != CONNECTION_OK) Drop();
      PQclear(answer);
      return result;
    }
    if (sql == "BEGIN") inTransaction_ = true;
    for (int r = 0; r < PQntuples(answer); ++r) {
      SqlRow row;
      for (int c = 0; c < PQnfields(answer); ++c) {
        if (PQgetisnull(answer, r, c)) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(std::string(PQgetvalue(answer, r, c),
                                       static_cast<size_t>(PQgetlength(answer, r, c))));
        }
      }
      result.rows.push_back(std::move(row));
    }
    const char* tuples = PQcmdTuples(answer);
    result.changed = tuples && *tuples ? std::atoll(tuples) : 0;
    result.ok = true;
    PQclear(answer);
    return result;
  }

  SqlResult Begin() override { return Run("BEGIN", {}); }

  std::string Dialect(const std::string& sql) const override {
    std::string out = sql;
    const std::string lock = " FOR_UPDATE";
    if (const size_t at = out.find(lock); at != std::string::npos) {
      out.replace(at, lock.size(), " FOR UPDATE");
    }
    const std::string id = "AUTO_ID";
    for (size_t at = out.find(id); at != std::string::npos; at = out.find(id, at)) {
      out.replace(at, id.size(), "BIGSERIAL PRIMARY KEY");
    }
    return out;
  }

  // Held to the end of the transaction: a second server waits, then finds the schema made.
  std::string MigrationLock() const override { return "SELECT pg_advisory_xact_lock(7401)"; }

 private:
  void Drop() {
    PQfinish(connection_);
    connection_ = nullptr;
  }

  // A database that did not answer a connection is not asked again for a second: while it is
  // away each request waits one connect timeout at most, not one for each of its statements.
  bool Reconnect(std::string& error) {
    if (Clock::now() < retryAt_) {
      error = "the database is not answering";
      return false;
    }
    if (Connect(error)) return true;
    retryAt_ = Clock::now() + std::chrono::seconds(1);
    return false;
  }

  // One statement, its answer by the deadline or none: then the connection is dropped, and
  // with it whatever the server was doing for it.
  PGresult* Exec(const std::string& sql, const std::vector<SqlValue>& values, std::string& error) {
    const Clock::time_point deadline = Clock::now() +
                                       std::chrono::seconds(options_.statementSeconds) +
                                       std::chrono::milliseconds(500);
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
      if (const auto* number = std::get_if<int64_t>(&values[i])) {
        texts[i] = std::to_string(*number);
        pointers[i] = texts[i].c_str();
      } else if (const auto* text = std::get_if<std::string>(&values[i])) {
        pointers[i] = text->c_str();
      }
    }
    PGconn* c = connection_;
    auto failed = [&](PGresult* partial, const std::string& why) {
      PQclear(partial);
      error = why.empty() ? MessageOf(c) : why;
      Drop();
      return nullptr;
    };
    const std::string late =
        "the database did not answer within " + std::to_string(options_.statementSeconds) + " s";
    if (!PQsendQueryParams(c, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr,
                           pointers.data(), nullptr, nullptr, 0)) {
      return failed(nullptr, "");
    }
    for (int flushed = PQflush(c); flushed != 0; flushed = PQflush(c)) {
      if (flushed < 0) return failed(nullptr, "");
      if (!Ready(c, true, deadline)) return failed(nullptr, late);
      if (!PQconsumeInput(c)) return failed(nullptr, "");
    }
    PGresult* kept = nullptr;
    for (;;) {
      while (PQisBusy(c)) {
        if (!Ready(c, false, deadline)) return failed(kept, late);
        if (!PQconsumeInput(c)) return failed(kept, "");
      }
      PGresult* next = PQgetResult(c);
      if (!next) break;
      // The first failure is the one to tell.
      const ExecStatusType status = PQresultStatus(kept);
      if (kept && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PQclear(next);
      } else {
        PQclear(kept);
        kept = next;
      }
    }
    if (kept && PQresultStatus(kept) != PGRES_COMMAND_OK &&
        PQresultStatus(kept) != PGRES_TUPLES_OK) {
      error = PQresultErrorMessage(kept);
      while (!error.empty() && error.back() == '\n') error.pop_back();
    }
    return kept;
  }

  std::string url_;
  DatabaseOptions options_;
  PGconn* connection_ = nullptr;
  bool inTransaction_ = false;
  Clock::time_point retryAt_{};
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& url, const DatabaseOptions& options,
                                       std::string& error) {
  auto database = std::make_unique<Postgres>(url, options);
  if (!database->Connect(error)) return nullptr;
  return database;
}
