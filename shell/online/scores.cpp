#include "shell/online/scores.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"
#include "shell/session/atomic_file.h"
#include "shell/session/key_script.h"

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

constexpr const char kReplaySuffix[] = ".replay";

}  // namespace

bool ValidScoresName(std::string_view name) {
  if (name.empty() || name.size() > kMaxScoresName) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (const char c : name) {
    if (!IsLetterOrDigit(c) && c != ' ' && c != '-' && c != '_') return false;
  }
  return true;
}

bool ValidScoresServer(std::string_view url) {
  if (url.size() > kMaxServerLength) return false;
  size_t hostStart = 0;
  if (url.substr(0, 7) == "http://") {
    hostStart = 7;
  } else if (url.substr(0, 8) == "https://") {
    hostStart = 8;
  } else {
    return false;
  }
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '#' || c == '<' || c == '>' ||
        c == '`') {
      return false;
    }
  }
  // A host before any path, and no user:password@ in front of it: tokens are sent to the host
  // the player sees.
  const std::string_view rest = url.substr(hostStart);
  const std::string_view host = rest.substr(0, rest.find_first_of("/?"));
  return !host.empty() && host.find('@') == std::string_view::npos && host[0] != ':';
}

std::string ServerBase(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

bool ValidToken(std::string_view token) {
  if (token.size() != kTokenLength) return false;
  for (const char c : token) {
    if (!IsLowerHex(c)) return false;
  }
  return true;
}

std::vector<TokenEntry> ParseTokens(std::string_view text) {
  std::vector<TokenEntry> entries;
  std::string_view line;
  while (NextLine(text, line)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find(' ');
    if (first == std::string_view::npos) continue;
    const size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view token = line.substr(0, first);
    const std::string_view server = line.substr(first + 1, second - first - 1);
    const std::string_view name = line.substr(second + 1);
    if (ValidToken(token) && ValidScoresServer(server) && ValidScoresName(name)) {
      SetToken(entries, server, name, token);
    }
  }
  return entries;
}

std::string FormatTokens(const std::vector<TokenEntry>& entries) {
  std::string text;
  for (const TokenEntry& entry : entries) {
    text += entry.token + " " + entry.server + " " + entry.name + "\n";
  }
  return text;
}

std::string FindToken(const std::vector<TokenEntry>& entries, std::string_view server,
                      std::string_view name) {
  const std::string base = ServerBase(server);
  for (const TokenEntry& entry : entries) {
    if (entry.server == base && entry.name == name) return entry.token;
  }
  return "";
}

bool SetToken(std::vector<TokenEntry>& entries, std::string_view server, std::string_view name,
              std::string_view token) {
  if (!ValidScoresServer(server) || !ValidScoresName(name) || !ValidToken(token)) return false;
  const std::string base = ServerBase(server);
  for (TokenEntry& entry : entries) {
    if (entry.server == base && entry.name == name) {
      entry.token = token;
      return true;
    }
  }
  entries.push_back(TokenEntry{base, std::string(name), std::string(token)});
  return true;
}

std::string TokenFileBeside(const std::string& settingsPath) {
  const size_t slash = settingsPath.rfind('/');
  return (slash == std::string::npos ? std::string(".") : settingsPath.substr(0, slash)) + "/" +
         kTokenFileName;
}

std::vector<TokenEntry> ReadTokenFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(path.c_str(), kMaxTokenFileBytes, bytes, error)) return {};
  return ParseTokens(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WriteTokenFile(const std::string& path, const std::vector<TokenEntry>& entries) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) mkdir(path.substr(0, slash).c_str(), 0700);
  const std::string text = FormatTokens(entries);
  return ReplaceFileWithMode(path.c_str(), text.data(), text.size(), 0600);
}

std::string OutboxName(const std::string& sessionFile, size_t runs) {
  std::string stem = sessionFile;
  if (stem.size() >= std::strlen(kReplaySuffix) &&
      stem.compare(stem.size() - std::strlen(kReplaySuffix), std::string::npos, kReplaySuffix) ==
          0) {
    stem.resize(stem.size() - std::strlen(kReplaySuffix));
  }
  char count[24];
  std::snprintf(count, sizeof count, "-%04zu", runs);
  return stem + count + kReplaySuffix;
}

bool IsOutboxName(std::string_view name) {
  const size_t suffix = std::strlen(kReplaySuffix);
  return name.size() > suffix && name[0] != '.' &&
         name.substr(name.size() - suffix) == kReplaySuffix &&
         name.find('/') == std::string_view::npos;
}
