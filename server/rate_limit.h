// Submissions per address over the last minute, from every connection's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

class RateLimit {
 public:
  // `perMinute` 0 or less: no limit.
  explicit RateLimit(int32_t perMinute) : perMinute_(perMinute) {}
  // Counts a submission from `address`; false, not counting it, when the minute's are used up.
  bool Allow(const std::string& address);

 private:
  using Clock = std::chrono::steady_clock;

  int32_t perMinute_;
  std::mutex lock_;
  uint64_t calls_ = 0;
  std::map<std::string, std::deque<Clock::time_point>> seen_;
};
