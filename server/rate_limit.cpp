/*
 * Counts events per address in a sliding window, a minute for RateLimit and 24 hours for
 * ClaimLimit. Both key a map by AddressKey and keep a deque of times in the order they came: a
 * call drops the times older than the window from the front, then refuses if the limit is reached
 * or adds its own time. Each object guards its map with its own mutex.
 */
#include "server/rate_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

std::string AddressKey(const std::string& address) {
  in6_addr six{};
  if (inet_pton(AF_INET6, address.c_str(), &six) != 1) return address;
  const uint8_t* b = six.s6_addr;
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  char text[64];
  if (std::equal(kMapped, kMapped + 12, b)) {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[12], b[13], b[14], b[15]);
  } else {
    // Each group joins two bytes, the high one first: 0x20 and 0x01 give 2001. The last eight
    // bytes are left out, so addresses in one /64 share a key.
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", b[0] << 8 | b[1], b[2] << 8 | b[3],
                  b[4] << 8 | b[5], b[6] << 8 | b[7]);
  }
  return text;
}

bool RateLimit::Allow(const std::string& address) {
  if (perMinute_ <= 0) return true;
  const Clock::time_point now = Clock::now();
  const Clock::time_point since = now - std::chrono::minutes(1);
  std::lock_guard<std::mutex> hold(lock_);
  // Now and then the addresses gone quiet are forgotten, so the map stays small.
  if (++calls_ % 1024 == 0) {
    for (auto it = seen_.begin(); it != seen_.end();) {
      // The newest time is at the back, so when that one is too old the whole entry is.
      it = it->second.empty() || it->second.back() < since ? seen_.erase(it) : std::next(it);
    }
  }
  std::deque<Clock::time_point>& times = seen_[AddressKey(address)];
  while (!times.empty() && times.front() < since) times.pop_front();
  if (static_cast<int32_t>(times.size()) >= perMinute_) return false;
  times.push_back(now);
  return true;
}

bool ClaimLimit::Take(const std::string& address, int64_t nowMicros) {
  if (perDay_ <= 0) return true;
  const int64_t since = nowMicros - int64_t{24} * 3600 * 1000000;
  std::lock_guard<std::mutex> hold(lock_);
  if (++calls_ % 1024 == 0) {
    for (auto it = seen_.begin(); it != seen_.end();) {
      it = it->second.empty() || it->second.back() < since ? seen_.erase(it) : std::next(it);
    }
  }
  std::deque<int64_t>& times = seen_[AddressKey(address)];
  while (!times.empty() && times.front() < since) times.pop_front();
  // A refused call adds no time, so trying again does not lengthen the wait.
  if (static_cast<int32_t>(times.size()) >= perDay_) return false;
  times.push_back(nowMicros);
  return true;
}

void ClaimLimit::GiveBack(const std::string& address) {
  if (perDay_ <= 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = seen_.find(AddressKey(address));
  if (it != seen_.end() && !it->second.empty()) it->second.pop_back();
}
