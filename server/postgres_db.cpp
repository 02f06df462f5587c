#include <libpq-fe.h>

#include <cstdlib>

#include "server/db.h"

std::unique_ptr<Database> OpenPostgres(const std::string& url, std::string& error);

namespace {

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

class Postgres : public Database {
 public:
  explicit Postgres(PGconn* connection) : connection_(connection) {}
  ~Postgres() override { PQfinish(connection_); }

  SqlResult Run(const std::string& sql, const std::vector<SqlValue>& values) override {
    SqlResult result;
    // A server restarted under us: one new connection, outside any transaction.
    if (PQstatus(connection_) != CONNECTION_OK) PQreset(connection_);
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
    PGresult* answer =
        PQexecParams(connection_, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr,
                     pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(answer);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      result.error = PQerrorMessage(connection_);
      while (!result.error.empty() && result.error.back() == '\n') result.error.pop_back();
      PQclear(answer);
      return result;
    }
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
  PGconn* connection_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& url, std::string& error) {
  PGconn* connection = PQconnectdb(url.c_str());
  if (!connection || PQstatus(connection) != CONNECTION_OK) {
    error = connection ? PQerrorMessage(connection) : "out of memory";
    while (!error.empty() && error.back() == '\n') error.pop_back();
    PQfinish(connection);
    return nullptr;
  }
  auto database = std::make_unique<Postgres>(connection);
  // Warnings of CREATE ... IF NOT EXISTS and the like are not the log's business.
  database->Run("SET client_min_messages = warning", {});
  return database;
}
