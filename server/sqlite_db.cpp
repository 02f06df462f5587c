#include <sqlite3.h>

#include "server/db.h"

std::unique_ptr<Database> OpenPostgres(const std::string& url, std::string& error);

namespace {

class Sqlite : public Database {
 public:
  explicit Sqlite(sqlite3* db) : db_(db) {}
  ~Sqlite() override { sqlite3_close_v2(db_); }

  SqlResult Run(const std::string& sql, const std::vector<SqlValue>& values) override {
    SqlResult result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
      result.error = sqlite3_errmsg(db_);
      return result;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<int64_t>(&values[i])) {
        sqlite3_bind_int64(statement, at, *number);
      } else if (const auto* text = std::get_if<std::string>(&values[i])) {
        sqlite3_bind_text(statement, at, text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, at);
      }
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      SqlRow row;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        if (text) {
          row.emplace_back(
              std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
        } else {
          row.emplace_back(std::nullopt);
        }
      }
      result.rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) {
      result.error = sqlite3_errmsg(db_);
    } else {
      result.ok = true;
      result.changed = sqlite3_changes(db_);
    }
    sqlite3_finalize(statement);
    return result;
  }

  SqlResult Begin() override { return Run("BEGIN IMMEDIATE", {}); }

  std::string Dialect(const std::string& sql) const override {
    std::string out = sql;
    const std::string lock = " FOR_UPDATE";
    if (const size_t at = out.find(lock); at != std::string::npos) {
      out.replace(at, lock.size(), "");
    }
    const std::string id = "AUTO_ID";
    for (size_t at = out.find(id); at != std::string::npos; at = out.find(id, at)) {
      out.replace(at, id.size(), "INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return out;
  }

  std::string MigrationLock() const override { return ""; }  // BEGIN IMMEDIATE is the lock

 private:
  sqlite3* db_;
};

}  // namespace

std::unique_ptr<Database> OpenDatabase(const std::string& where, std::string& error) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
    return OpenPostgres(where, error);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(where.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Another server process on the same file waits its turn instead of failing.
  sqlite3_busy_timeout(db, 10000);
  auto database = std::make_unique<Sqlite>(db);
  // WAL: readers never wait for the writer; FULL: a committed submission survives a power cut;
  // 64 MB of pages kept: a grown board's index is counted in memory, not read from the file.
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                             "PRAGMA foreign_keys=ON", "PRAGMA cache_size=-65536"}) {
    const SqlResult set = database->Run(pragma, {});
    if (!set.ok) {
      error = set.error;
      return nullptr;
    }
  }
  return database;
}
