// Limits per address, from every connection's thread: submissions a minute and names claimed a
// day. An IPv6 address counts by its /64, the block one household or server is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// The key an address is limited under: an IPv4 address as it is (a mapped one as IPv4), an IPv6
// one as its /64 ("2001:db8:0:1::/64"); anything else as sent.
std::string AddressKey(const std::string& address);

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

// Names claimed from one address over the last 24 hours, on the server's clock (microseconds),
// so a test's moved clock moves it too.
class ClaimLimit {
 public:
  // `perDay` 0 or less: no limit.
  explicit ClaimLimit(int32_t perDay) : perDay_(perDay) {}
  // Takes one of the day's claims for `address` before a claim is tried; false when none is left.
  bool Take(const std::string& address, int64_t nowMicros);
  // Gives back the claim taken by Take when none was made after all.
  void GiveBack(const std::string& address);

 private:
  int32_t perDay_;
  std::mutex lock_;
  uint64_t calls_ = 0;
  std::map<std::string, std::deque<int64_t>> seen_;
};

// One request's claim of a name, taken before the claim is tried and given back at the end
// unless the claim was made.
class ClaimHold {
 public:
  ClaimHold(ClaimLimit& limit, const std::string& address, bool claiming, int64_t nowMicros)
      : limit_(limit),
        address_(address),
        held_(claiming && limit.Take(address, nowMicros)),
        refused_(claiming && !held_) {}
  ~ClaimHold() {
    if (held_ && !kept_) limit_.GiveBack(address_);
  }
  ClaimHold(const ClaimHold&) = delete;
  ClaimHold& operator=(const ClaimHold&) = delete;
  // None of the day's claims was left.
  bool Refused() const { return refused_; }
  void Keep(bool claimed) { kept_ = claimed; }

 private:
  ClaimLimit& limit_;
  std::string address_;
  bool held_;
  bool refused_;
  bool kept_ = false;
};
