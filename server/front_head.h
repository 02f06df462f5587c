// The header block of a request, read by the front before any of its body: whatever the
// handlers need not see (chunks, encodings, several ranges) is refused or left out here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kMaxHead = 16384;  // the request line and every header line together

struct Head {
  std::string method;
  std::string path;     // the target as sent, without its query
  size_t end = 0;       // bytes of the block, its blank line included
  size_t length = 0;    // the body's
  bool close = false;   // the client will not send another request on the connection
  bool expect = false;  // the client waits for "100 Continue" before its body
  std::string kept;     // the block the handlers read: its lines less those left out
};

enum class HeadState { Partial, Complete, Refused };

struct HeadResult {
  HeadState state = HeadState::Partial;
  int status = 0;    // when refused
  std::string line;  // why
};

// Reads the header block at the start of `data` (`size` bytes so far).
HeadResult ReadHead(const char* data, size_t size, size_t maxBody, Head& head);
