#include "server/rate_limit.h"

#include <iterator>

bool RateLimit::Allow(const std::string& address) {
  if (perMinute_ <= 0) return true;
  const Clock::time_point now = Clock::now();
  const Clock::time_point since = now - std::chrono::minutes(1);
  std::lock_guard<std::mutex> hold(lock_);
  // Now and then the addresses gone quiet are forgotten, so the map stays small.
  if (++calls_ % 1024 == 0) {
    for (auto it = seen_.begin(); it != seen_.end();) {
      it = it->second.empty() || it->second.back() < since ? seen_.erase(it) : std::next(it);
    }
  }
  std::deque<Clock::time_point>& times = seen_[address];
  while (!times.empty() && times.front() < since) times.pop_front();
  if (static_cast<int32_t>(times.size()) >= perMinute_) return false;
  times.push_back(now);
  return true;
}
