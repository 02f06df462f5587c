/*
 * Turns the raw bytes at the start of a request into a Head, and rebuilds in head.kept the header
 * block to pass on. ReadHead waits until the blank line has arrived, checks the bytes and the
 * request line, then walks the header lines once, copying, replacing, dropping or refusing each.
 * What depends on several lines, such as a length beside chunks, is settled after that walk.
 * Nothing is remembered between calls, so after a Partial result the caller comes back with the
 * longer data from its start.
 */
#include "server/front_head.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kMaxLines = 100;
constexpr size_t kMaxTarget = 8192;

HeadResult Refusal(int status, const char* line) { return {HeadState::Refused, status, line}; }

// strchr also matches the string's own ending NUL, so a NUL would pass here; ReadHead has refused
// those bytes before any name is tested.
bool TokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Setting bit 0x20 folds the case of ASCII letters: 'T' (0x54) and 't' (0x74) both become 0x74. It
// also joins pairs such as '^' and '~', so it suits words of letters, digits and hyphens.
bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

bool Contains(std::string_view text, std::string_view word) {
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (Same(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One range, as "bytes=N-", "bytes=N-M" or "bytes=-N": each of several ranges is a copy of
// the answer's part, so a list of them would multiply a file.
bool SingleRange(std::string_view value) {
  if (value.substr(0, 6) != "bytes=") return false;
  value.remove_prefix(6);
  const size_t dash = value.find('-');
  // At most 18 digits on either side, which fit a signed 64-bit number. "bytes=0-499" splits into
  // 0 and 499 and passes; in "bytes=0-1,5-6" the second part is "1,5-6", which is not all digits,
  // and fails.
  if (dash == std::string_view::npos || dash > 18 || value.size() - dash - 1 > 18) return false;
  const std::string_view from = value.substr(0, dash);
  const std::string_view to = value.substr(dash + 1);
  return (from.empty() || Digits(from)) && (to.empty() || Digits(to)) &&
         !(from.empty() && to.empty());
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

HeadResult ReadHead(const char* data, size_t size, size_t maxBody, Head& head) {
  const std::string_view all(data, std::min(size, kMaxHead));
  const size_t blank = all.find("\r\n\r\n");
  if (blank == std::string_view::npos) {
    // Below the cap more bytes may still bring the blank line, and head is left untouched.
    if (size >= kMaxHead) return Refusal(431, "the request's header is over 16 KB");
    return {};
  }
  // Clears what an earlier request may have left; a refusal further down returns with only the
  // fields read so far.
  head = Head();
  head.end = blank + 4;
  // The last line's CR LF stays in the block, so each search for a line's end succeeds, and a CR
  // has a next byte to look at.
  const std::string_view block = all.substr(0, blank + 2);
  // A lone CR or LF, or a NUL, is read one way here and maybe another behind: refused.
  for (size_t i = 0; i < block.size(); ++i) {
    const char c = block[i];
    if (c == '\0' || (c == '\r' && block[i + 1] != '\n') ||
        (c == '\n' && (i == 0 || block[i - 1] != '\r'))) {
      return Refusal(400, "a header line ends in CR LF, and holds no CR, LF or NUL");
    }
  }
  size_t at = block.find("\r\n");
  const std::string_view request = block.substr(0, at);
  const size_t space1 = request.find(' ');
  // With no first space, space1 + 1 wraps to 0 and this search finds none either; the test below
  // covers both.
  const size_t space2 = request.find(' ', space1 + 1);
  if (space1 == std::string_view::npos || space2 == std::string_view::npos ||
      request.find(' ', space2 + 1) != std::string_view::npos) {
    return Refusal(400, "the request line is METHOD TARGET HTTP/1.1");
  }
  head.method = std::string(request.substr(0, space1));
  const std::string_view target = request.substr(space1 + 1, space2 - space1 - 1);
  const std::string_view version = request.substr(space2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    return Refusal(505, "HTTP/1.1 or HTTP/1.0 only");
  }
  if (target.size() > kMaxTarget) return Refusal(414, "the target is over 8 KB");
  if (target.empty() || (target[0] != '/' && target != "*")) {
    return Refusal(400, "the request line is METHOD TARGET HTTP/1.1");
  }
  if (head.method != "GET" && head.method != "HEAD" && head.method != "POST" &&
      head.method != "OPTIONS") {
    return Refusal(405, "GET, HEAD, POST and OPTIONS only");
  }
  head.path = std::string(target.substr(0, target.find('?')));
  head.kept = std::string(request) + "\r\n";
  bool keepAlive = false;
  bool hasLength = false;
  bool chunked = false;
  size_t lines = 0;
  for (at += 2; at < block.size();) {
    const size_t next = block.find("\r\n", at);
    const std::string_view line = block.substr(at, next - at);
    at = next + 2;
    if (++lines > kMaxLines) return Refusal(431, "over 100 header lines");
    const size_t colon = line.find(':');
    // The name must run right up to the colon: a space before it, or a continuation line that
    // starts with one, fails the token test.
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + colon, TokenChar)) {
      return Refusal(400, "a header line is NAME: VALUE");
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trimmed(line.substr(colon + 1));
    bool keep = true;
    if (Same(name, "Transfer-Encoding")) {
      // Only noted here, so that a clash with Content-Length is found whichever of the two comes
      // first.
      chunked = true;
    } else if (Same(name, "Content-Encoding")) {
      return Refusal(415, "a body is sent as it is, without a Content-Encoding");
    } else if (Same(name, "Content-Length")) {
      if (hasLength) return Refusal(400, "one Content-Length");
      // Strictly one number, as every client writes it: nothing to read two ways.
      std::string_view raw = line.substr(colon + 1);
      if (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
      if (!Digits(raw)) return Refusal(400, "a Content-Length is a number");
      // The count of digits is tested first, so stoull sees at most 999999999 and cannot overflow
      // or throw.
      if (value.size() > 9 || std::stoull(std::string(value)) > maxBody) {
        return Refusal(413, "a body is at most 1 MB");
      }
      hasLength = true;
      head.length = std::stoull(std::string(value));
    } else if (Same(name, "Expect")) {
      if (!Same(value, "100-continue")) return Refusal(417, "only Expect: 100-continue");
      head.expect = true;
      keep = false;  // answered here
    } else if (Same(name, "Range")) {
      // A range of another form is dropped, not refused: the request goes on as one for the whole.
      keep = SingleRange(value);
    } else if (Same(name, "Accept-Encoding")) {
      // gzip is cheap to make; the others cost far more CPU than the request did.
      keep = false;
      if (Contains(value, "gzip")) head.kept += "Accept-Encoding: gzip\r\n";
    } else if (Same(name, "Connection")) {
      head.close = head.close || Contains(value, "close");
      keepAlive = keepAlive || Contains(value, "keep-alive");
    }
    if (keep) head.kept += std::string(line) + "\r\n";
  }
  if (chunked) {
    if (hasLength) return Refusal(400, "a body has a Content-Length or chunks, not both");
    return Refusal(411, "a body needs its Content-Length");
  }
  if (head.method == "POST" && !hasLength) return Refusal(411, "a body needs its Content-Length");
  if (version == "HTTP/1.0" && !keepAlive) head.close = true;
  head.kept += "\r\n";
  return {HeadState::Complete, 0, ""};
}
