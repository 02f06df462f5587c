// The threads that answer the requests the front has read whole: a queue in, answers out, and
// a call to wake the front when one is ready.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/front.h"

class FrontPool {
 public:
  struct Answered {
    uint64_t id;
    std::string answer;
    bool close;
  };

  FrontPool(int32_t threads, FrontHandler handler, std::function<void()> wake);
  ~FrontPool();  // answers every request given, then joins
  void Add(uint64_t id, FrontRequest request);
  // Requests given and not yet taken by a thread.
  size_t Waiting();
  std::vector<Answered> Take();

 private:
  void Work();

  FrontHandler handler_;
  std::function<void()> wake_;
  std::mutex lock_;
  std::condition_variable more_;
  bool ending_ = false;
  std::deque<std::pair<uint64_t, FrontRequest>> jobs_;
  std::vector<Answered> answered_;
  std::vector<std::thread> threads_;
};
