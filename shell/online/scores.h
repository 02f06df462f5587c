// The high-score server as far as the game needs no network for it: the names and server
// addresses the settings take, the tokens that keep a player's claim to a name, and the outbox
// of runs waiting to be sent. Sending is off unless the player turns it on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxScoresName = 16;
inline constexpr size_t kMaxServerLength = 200;
inline constexpr size_t kTokenLength = 64;
inline constexpr const char* kOutboxFolderName = "outbox";
inline constexpr const char* kTokenFileName = "scores-tokens";
// Runs kept waiting for a server that stays away: the newest, as each later best outdoes them.
inline constexpr size_t kMaxOutbox = 50;
// Far above any number of servers and names one player uses.
inline constexpr int64_t kMaxTokenFileBytes = 64 << 10;

// Where a player's runs go: the high-score server, the name there, and whether sending is on
// (the settings' scores_server, scores_name and scores_send).
struct ScoresChoice {
  std::string server;
  std::string name;
  bool send = false;
};

// 1 to 16 ASCII letters, digits, spaces, '-' or '_', neither starting nor ending with a space.
bool ValidScoresName(std::string_view name);
// An http:// or https:// address of up to kMaxServerLength printable characters without spaces,
// quotes or a fragment, with a host.
bool ValidScoresServer(std::string_view url);
// The address without its trailing slashes, so "http://h/" and "http://h" are one server.
std::string ServerBase(std::string_view url);
// 64 lowercase hexadecimal digits, as the server makes them.
bool ValidToken(std::string_view token);

struct TokenEntry {
  std::string server;  // as ServerBase gives it
  std::string name;
  std::string token;
};

// The token file's lines, "TOKEN SERVER NAME"; a line that is not exactly that is skipped.
std::vector<TokenEntry> ParseTokens(std::string_view text);
std::string FormatTokens(const std::vector<TokenEntry>& entries);
// The token kept for `server` and `name`, or "" when there is none.
std::string FindToken(const std::vector<TokenEntry>& entries, std::string_view server,
                      std::string_view name);
// Keeps `token` for `server` and `name`, in place of any before. False, with nothing changed,
// unless all three are valid.
bool SetToken(std::vector<TokenEntry>& entries, std::string_view server, std::string_view name,
              std::string_view token);

// The token file beside the settings file at `settingsPath`.
std::string TokenFileBeside(const std::string& settingsPath);
// Reads the token file; a missing, unreadable or oversized one holds no tokens.
std::vector<TokenEntry> ReadTokenFile(const std::string& path);
// Replaces the token file, readable by its owner only, making its folder if it is missing.
bool WriteTokenFile(const std::string& path, const std::vector<TokenEntry>& entries);

// The outbox file of a submission: the session's file name with the number of its runs, so a
// session that sets a best twice queues both; names sort oldest first.
std::string OutboxName(const std::string& sessionFile, size_t runs);
// Whether `name` in the outbox is a submission (not a temporary file or anything else).
bool IsOutboxName(std::string_view name);
