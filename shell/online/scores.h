// The high-score server as far as the game needs no network for it: the names and server
// addresses the settings take, the tokens that keep a player's claim to a name, and the outbox
// of runs waiting to be sent. Sending is off unless the player turns it on.
#pragma once

#include <cstddef>
#include <cstdint>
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
enum class TokenFile : int32_t { Read, Missing, Unusable };
// Reads the token file (a byte-order mark and CRLF line ends taken). Unusable, with no tokens,
// when it cannot be read, is no regular file, is over kMaxTokenFileBytes, holds NULs or is a
// link to anything but a token file of this user's; `text`, when given, gets the file as read.
TokenFile ReadTokenFile(const std::string& path, std::vector<TokenEntry>& entries,
                        std::string* text);
// The tokens a file holds, none when it cannot be read.
std::vector<TokenEntry> ReadTokenFile(const std::string& path);
// Keeps `token` for `server` and `name` in the token file, durably: the line for them changed
// where it is, or one added, every other line left byte for byte (a new file is its owner's
// only, its folder made if missing). False, with the file untouched and `why` saying so, when
// it cannot be read, is read-only or cannot be written.
bool KeepToken(const std::string& path, std::string_view server, std::string_view name,
               std::string_view token, std::string& why);
// Takes the lines for `server` and `name` out of the token file, every other line left byte for
// byte (for a token that could not be kept where it had to be). False, as KeepToken.
bool ForgetToken(const std::string& path, std::string_view server, std::string_view name,
                 std::string& why);
// The token kept for `server` and `name`, or a new one once it is kept: a claim never goes out
// with a token nobody has. "" with `why` when there is none to be had.
std::string TokenToSend(const std::string& path, std::string_view server, std::string_view name,
                        std::string& why);
// A new token: 32 random bytes from the kernel (the browser's crypto in the page) as 64
// hexadecimal digits; false when there are none to have.
bool NewToken(std::string& token);

// The outbox file of a submission: the session's file name with the number of its runs, so a
// session that sets a best twice queues both; names sort oldest first.
std::string OutboxName(const std::string& sessionFile, size_t runs);
// Whether `name` in the outbox is a submission (not a temporary file or anything else).
bool IsOutboxName(std::string_view name);
