// The one small interface the boards are kept behind: SQL with '?' parameters, run on SQLite or
// on PostgreSQL. Neither is safe on several threads at once: the store holds a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;  // every column as text, or null

struct SqlResult {
  bool ok = false;
  std::string error;
  std::vector<SqlRow> rows;
  int64_t changed = 0;  // rows an INSERT, UPDATE or DELETE touched
};

class Database {
 public:
  virtual ~Database() = default;
  virtual SqlResult Run(const std::string& sql, const std::vector<SqlValue>& values = {}) = 0;
  // Starts a transaction that writes: other writers wait until it ends.
  virtual SqlResult Begin() = 0;
  // The SQL of a step of the schema for this database: the steps are written for both, with
  // AUTO_ID for a generated key. Also a query's, " FOR_UPDATE" at its end taking the rows it
  // reads until the transaction ends where the database takes rows (SQLite's writers go one at
  // a time as it is).
  virtual std::string Dialect(const std::string& sql) const = 0;
  // Migrations from several servers at once must not interleave.
  virtual std::string MigrationLock() const = 0;
  // The SQLite file was deleted or replaced under the server since it was opened: what is
  // written now would be lost at the next start. Cheap enough for every transaction.
  virtual bool Lost() { return false; }
};

struct DatabaseOptions {
  int32_t connectSeconds = 5;     // PostgreSQL: to connect
  int32_t statementSeconds = 10;  // to answer one statement (SQLite: to wait for another writer)
  // Keeps the daily secret, made once and never rewritten; "": beside a SQLite file, in the
  // database alone on PostgreSQL.
  std::string secretFile;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is a SQLite file.
std::unique_ptr<Database> OpenDatabase(const std::string& where, const DatabaseOptions& options,
                                       std::string& error);
