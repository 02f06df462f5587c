/*
 * Checks scores names, server addresses and tokens, keeps the token file, and names the files of
 * the outbox. TokenToSend is the way in for a run about to go out: it looks for a kept token
 * through ReadTokenFile and FindToken, and otherwise makes one and stores it through KeepToken.
 * KeepToken and ForgetToken both end in ChangeTokenLine, which edits the file's text in place
 * rather than writing parsed entries back, so lines the parser skips survive. Entries hold servers
 * as ServerBase gives them, and comparisons rely on that. The functions share no state in memory;
 * the token file is what they have in common.
 */
#include "shell/online/scores.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"
#include "shell/session/atomic_file.h"
#include "shell/session/key_script.h"
#include "shell/session/own_file.h"

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

constexpr const char kReplaySuffix[] = ".replay";

}  // namespace

bool ValidScoresName(std::string_view name) {
  // The empty case must go first: front() and back() below need at least one character.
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
  // Token lines are divided at spaces, so an address with a space in it could not be read back.
  // Bytes from 0x7F up are refused too, which leaves plain ASCII.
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

namespace {

// One line's entry; false for a line that is not "TOKEN SERVER NAME".
bool ParseTokenLine(std::string_view line, TokenEntry& entry) {
  // A carriage return left on the line would count as part of the name and make ValidScoresName
  // refuse it.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view token = line.substr(0, first);
  const std::string_view server = line.substr(first + 1, second - first - 1);
  const std::string_view name = line.substr(second + 1);
  if (!ValidToken(token) || !ValidScoresServer(server) || !ValidScoresName(name)) return false;
  // Written only once all three parts are valid, so a refused line leaves `entry` as it was.
  entry = TokenEntry{ServerBase(server), std::string(name), std::string(token)};
  return true;
}

// An editor may have saved it with a byte-order mark.
std::string_view WithoutMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The test LookAtOwnFile is given for the token file's text: one valid line is enough, whatever
// the other lines hold.
bool HoldsAToken(std::string_view text) {
  text = WithoutMark(text);
  std::string_view line;
  TokenEntry entry;
  while (NextLine(text, line)) {
    if (ParseTokenLine(line, entry)) return true;
  }
  return false;
}

}  // namespace

std::vector<TokenEntry> ParseTokens(std::string_view text) {
  std::vector<TokenEntry> entries;
  text = WithoutMark(text);
  std::string_view line;
  TokenEntry entry;
  while (NextLine(text, line)) {
    // SetToken replaces an earlier entry, so of several lines for one server and name the last one
    // counts. ChangeTokenLine changes the last match for the same reason.
    if (ParseTokenLine(line, entry)) SetToken(entries, entry.server, entry.name, entry.token);
  }
  return entries;
}

// Gives lines ParseTokens can read, but only for the entries: comments and other lines skipped in
// parsing are not among them and would be lost if this replaced a file's text.
std::string FormatTokens(const std::vector<TokenEntry>& entries) {
  std::string text;
  for (const TokenEntry& entry : entries) {
    text += entry.token + " " + entry.server + " " + entry.name + "\n";
  }
  return text;
}

std::string FindToken(const std::vector<TokenEntry>& entries, std::string_view server,
                      std::string_view name) {
  // Entries are compared by plain equality, so the address asked for must lose its trailing
  // slashes first.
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
  // "conf/settings" gives "conf/scores-tokens", "/settings" gives "/scores-tokens", and a bare
  // "settings" gives "./scores-tokens".
  const size_t slash = settingsPath.rfind('/');
  return (slash == std::string::npos ? std::string(".") : settingsPath.substr(0, slash)) + "/" +
         kTokenFileName;
}

TokenFile ReadTokenFile(const std::string& path, std::vector<TokenEntry>& entries,
                        std::string* text) {
  // Cleared before anything can fail, so no caller goes on with tokens from an earlier read.
  // `text` is set only when the result is Read.
  entries.clear();
  const OwnFile place = LookAtOwnFile(path, HoldsAToken, kMaxTokenFileBytes);
  if (place.place == OwnPlace::Missing) return TokenFile::Missing;
  if (place.place == OwnPlace::Foreign) return TokenFile::Unusable;
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(place.target.c_str(), kMaxTokenFileBytes, bytes, error)) {
    // The file can go away between the look and the read; that counts as missing, not as unusable.
    return error == ENOENT ? TokenFile::Missing : TokenFile::Unusable;
  }
  const std::string_view read(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // NULs are no text: not a file to take tokens from, nor to add one to.
  if (read.find('\0') != std::string_view::npos) return TokenFile::Unusable;
  entries = ParseTokens(read);
  if (text) *text = read;
  return TokenFile::Read;
}

std::vector<TokenEntry> ReadTokenFile(const std::string& path) {
  std::vector<TokenEntry> entries;
  ReadTokenFile(path, entries, nullptr);
  return entries;
}

namespace {

// The lines for `server` and `name` changed to `line` (the last of them, where it is; added
// when there is none) or, with no `line`, removed; every other byte stays as it was.
bool ChangeTokenLine(const std::string& path, std::string_view server, std::string_view name,
                     const std::string* line, std::string& why) {
  const std::string base = ServerBase(server);
  std::vector<TokenEntry> entries;
  std::string text;
  const TokenFile read = ReadTokenFile(path, entries, &text);
  // ReadTokenFile does not hand out what it found about the place, and a read-only file reads well
  // enough there. The place is needed here to refuse such a file and to tell ReplaceOwnFile what
  // is being replaced.
  const OwnFile place = LookAtOwnFile(path, HoldsAToken, kMaxTokenFileBytes);
  if (read == TokenFile::Unusable || place.place == OwnPlace::ReadOnly ||
      place.place == OwnPlace::Foreign) {
    why = place.place == OwnPlace::ReadOnly ? "it is read-only"
                                            : "it cannot be read as a token file, so it is left as "
                                              "it is";
    return false;
  }
  // Offsets count from the start of the whole text, so the mark is stepped over, not cut off, and
  // is written back with the rest.
  const size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::vector<std::pair<size_t, size_t>> found;  // [start, end of line or its line end)
  for (size_t at = start; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    TokenEntry entry;
    if (ParseTokenLine(std::string_view(text).substr(at, stop - at), entry) &&
        entry.server == base && entry.name == name) {
      // A replacement stops before the line end, which keeps its style; a removal takes the line
      // end too. For 80 characters at offset 0 followed by CRLF, the range is 0 to 80 or 0 to 82.
      // The minimum is for a last line with no line end.
      found.emplace_back(at, line ? stop : std::min(end + 1, text.size()));
    }
    at = end + 1;
  }
  if (!line) {
    // Nothing to forget is a success, and the file is not written.
    if (found.empty()) return true;
    // From the last to the first, so that each cut leaves the offsets of those still to come true.
    for (auto cut = found.rbegin(); cut != found.rend(); ++cut) {
      text.erase(cut->first, cut->second - cut->first);
    }
  } else if (!found.empty()) {
    text.replace(found.back().first, found.back().second - found.back().first, *line);
  } else {
    // A new line takes CRLF when the file has one anywhere. An unfinished last line is closed
    // first, or the new entry would run on from it.
    const bool crlf = text.find("\r\n") != std::string::npos;
    if (!text.empty() && text.back() != '\n') text += crlf ? "\r\n" : "\n";
    text += *line + (crlf ? "\r\n" : "\n");
  }
  const size_t slash = path.rfind('/');
  // Makes only the last folder of the path; a file directly under "/" needs none. The result is
  // not looked at, since the folder may be there already.
  if (place.place == OwnPlace::Missing && slash != std::string::npos && slash > 0) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
  if (!ReplaceOwnFile(path, place, text, 0600)) {
    why = errno == EPERM ? "something else is in its place now" : std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool KeepToken(const std::string& path, std::string_view server, std::string_view name,
               std::string_view token, std::string& why) {
  // The line is put together as plain text below, so an invalid part would be written as a line
  // that ParseTokenLine then skips.
  if (!ValidScoresServer(server) || !ValidScoresName(name) || !ValidToken(token)) {
    why = "not a token to keep";
    return false;
  }
  const std::string line = std::string(token) + " " + ServerBase(server) + " " + std::string(name);
  return ChangeTokenLine(path, server, name, &line, why);
}

bool ForgetToken(const std::string& path, std::string_view server, std::string_view name,
                 std::string& why) {
  // No check is needed here: an invalid server or name matches no parsed line, so nothing is
  // removed.
  return ChangeTokenLine(path, server, name, nullptr, why);
}

std::string TokenToSend(const std::string& path, std::string_view server, std::string_view name,
                        std::string& why) {
  std::vector<TokenEntry> entries;
  // Only an unusable file stops here. A missing one gives no entries, and KeepToken then makes it.
  if (ReadTokenFile(path, entries, nullptr) == TokenFile::Unusable) {
    why = "it cannot be read as a token file";
    return "";
  }
  std::string token = FindToken(entries, server, name);
  if (!token.empty()) return token;
  if (!NewToken(token)) {
    why = "no random numbers to make one from";
    return "";
  }
  return KeepToken(path, server, name, token, why) ? token : "";
}

bool NewToken(std::string& token) {
  // Each byte gives two digits, the high half first: 32 bytes fill the 64 digits, and 0xA7 becomes
  // "a7".
  unsigned char bytes[kTokenLength / 2];
  if (getentropy(bytes, sizeof bytes) != 0) return false;  // the kernel's, or the browser's crypto
  static const char kHex[] = "0123456789abcdef";
  token.clear();
  for (const unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return true;
}

std::string OutboxName(const std::string& sessionFile, size_t runs) {
  // "run.replay" with 3 runs becomes "run-0003.replay". A name without the suffix keeps all of
  // itself as the stem.
  std::string stem = sessionFile;
  if (stem.size() >= std::strlen(kReplaySuffix) &&
      stem.compare(stem.size() - std::strlen(kReplaySuffix), std::string::npos, kReplaySuffix) ==
          0) {
    stem.resize(stem.size() - std::strlen(kReplaySuffix));
  }
  char count[24];
  // The padding makes order by name follow the number of runs: "-0002" comes before "-0010", where
  // "-2" would come after "-10".
  std::snprintf(count, sizeof count, "-%04zu", runs);
  return stem + count + kReplaySuffix;
}

bool IsOutboxName(std::string_view name) {
  const size_t suffix = std::strlen(kReplaySuffix);
  // The size test comes first so the subtraction cannot wrap, and it refuses a bare ".replay".
  // Without a '/', the name stays inside the outbox when joined to its path.
  return name.size() > suffix && name[0] != '.' &&
         name.substr(name.size() - suffix) == kReplaySuffix &&
         name.find('/') == std::string_view::npos;
}
