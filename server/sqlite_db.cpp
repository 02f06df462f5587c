#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "server/db.h"

std::unique_ptr<Database> OpenPostgres(const std::string& url, const DatabaseOptions& options,
                                       std::string& error);

namespace {

class Sqlite : public Database {
 public:
  Sqlite(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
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

  // The file open is the one at the path while the path names the same inode: deleted (even
  // with the file still open here) or replaced by a rename, it does not.
  bool Lost() override {
    if (!guarded_) return false;
    struct stat now {};
    const bool same =
        stat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
    if (!same && !warned_) {
      warned_ = true;
      Warn(
          "the database %s was deleted or replaced: no submission is taken until the server is "
          "restarted on the right file",
          path_.c_str());
    }
    return !same;
  }

  // Notes the file's identity, once it is surely made.
  void Guard() {
    struct stat opened {};
    guarded_ = stat(path_.c_str(), &opened) == 0;
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
  }

 private:
  sqlite3* db_;
  std::string path_;
  bool guarded_ = false, warned_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// The folder of a path, where SQLite keeps the journal and the WAL beside the file.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<Database> OpenDatabase(const std::string& where, const DatabaseOptions& options,
                                       std::string& error) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
    return OpenPostgres(where, options, error);
  }
  // A server that cannot write would start, then answer every submission with a failure.
  const std::string folder = FolderOf(where);
  if (where != ":memory:" && access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write in its folder " + folder + " (" + std::strerror(errno) +
            "), where SQLite keeps its journal";
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(where.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close_v2(db);
    error = "cannot write the file: it is read-only";
    return nullptr;
  }
  // Another server process on the same file waits its turn instead of failing.
  sqlite3_busy_timeout(db, options.statementSeconds * 1000);
  auto database = std::make_unique<Sqlite>(db, where);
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
  database->Guard();
  return database;
}
