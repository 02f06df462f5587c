#include "server/db_guard.h"

#include "platform/platform.h"
#include "server/daily.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::string Bytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace

bool SettleDailySecret(Database& db, const std::string& where, const DatabaseOptions& options,
                       std::string& secret, std::string& error) {
  const std::string file =
      options.secretFile.empty() ? DefaultSecretFile(where) : options.secretFile;
  const std::string kept = Hex(secret);
  std::string hex = kept;
  if (file.empty()) {
    Warn(
        "the daily secret is kept in the database alone: give --daily-secret-file so that "
        "losing the database cannot change the day's seeds");
  } else if (!KeptDailySecret(file, kept, hex, error)) {
    return false;
  } else if (hex != kept) {
    Warn("the daily secret of %s replaces the database's: the day's seeds stay as they were",
         file.c_str());
  }
  const auto refuse = [&](const std::string& why) {
    db.Run("ROLLBACK");
    error = "cannot write the database: " + why;
    return false;
  };
  if (const SqlResult begun = db.Begin(); !begun.ok) return refuse(begun.error);
  const SqlResult set = db.Run("UPDATE settings SET value = ? WHERE key = 'daily_secret'", {hex});
  if (!set.ok) return refuse(set.error);
  if (const SqlResult committed = db.Run("COMMIT"); !committed.ok) return refuse(committed.error);
  secret = Bytes(hex);
  return true;
}
