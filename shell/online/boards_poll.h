// The Online screen's requests looked at from the frame step instead of a thread: each one a
// call through the seam (transport.h), moved on whenever the screen looks for its answer. The
// page's link: it has no threads, and its storage keeps a new token only some moments later, so
// a ticket's first claim waits until the driver says the token is kept.
#pragma once

#include <string>

#include "shell/online/boards.h"
#include "shell/online/transport.h"

enum class Kept : int32_t { Waiting, Kept, Lost };

struct BoardsPoll {
  std::string tokenFile;  // where the player's tokens are; "" keeps a new one nowhere
  // The driver's storage: `keep` begins keeping the token file and gives the keeping's number;
  // `kept` then says how that keeping, or a later one, went.
  int32_t (*keep)() = nullptr;
  Kept (*kept)(int32_t keeping) = nullptr;

  bool busy = false;
  bool keeping = false;  // a new token on its way to storage; the call waits for it
  int32_t keepingNumber = 0;
  OnlineAsk asked{};
  std::string token;
  ServerCall* call = nullptr;

  BoardsPoll() = default;
  BoardsPoll(const BoardsPoll&) = delete;
  BoardsPoll& operator=(const BoardsPoll&) = delete;
  ~BoardsPoll();
};

OnlineLink LinkOf(BoardsPoll& poll);
