// The verifiers: a fixed set of threads behind a bounded queue. A job that finds the queue
// full is refused at once, so a flood of submissions costs memory for at most `queue` of them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class VerifierPool {
 public:
  VerifierPool(int32_t threads, int32_t queue);
  // Finishes every job taken.
  ~VerifierPool();
  // False, and `job` is not run, when `queue` jobs wait already.
  bool TryRun(std::function<void()> job);

 private:
  void Work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  size_t capacity_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
