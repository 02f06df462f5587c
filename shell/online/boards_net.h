// The Online screen's requests on the desktop: each one on a thread of its own with libcurl,
// its answer read and checked there, so a frame only ever looks at whether it has come.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "shell/online/boards.h"
#include "shell/online/boards_read.h"

struct BoardsNet {
  std::string tokenFile;  // where the player's tokens are; "" keeps a new one nowhere
  std::atomic<bool> abort{false};
  std::mutex lock;
  bool busy = false;      // guarded by `lock`
  bool answered = false;  // guarded by `lock`
  OnlineAnswer answer{};  // guarded by `lock`
  std::thread thread;

  BoardsNet() = default;
  BoardsNet(const BoardsNet&) = delete;
  BoardsNet& operator=(const BoardsNet&) = delete;
  ~BoardsNet();
};

// The link the shell's screens ask through.
OnlineLink LinkOf(BoardsNet& net);
// Gives up a request under way and waits for its thread.
void StopBoards(BoardsNet& net);
