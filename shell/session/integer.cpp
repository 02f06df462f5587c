/*
 * Reads a whole decimal number within given bounds, writing `value` only once every check has
 * passed.
 */
#include "shell/session/integer.h"

bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  const bool negative = low < 0 && !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  // Summed below zero, whose range reaches one further than above.
  int64_t sum = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const int64_t digit = c - '0';
    // Refuses before it can overflow: from -922337203685477580 a digit 8 still lands on INT64_MIN,
    // a 9 is refused.
    if (sum < (INT64_MIN + digit) / 10) return false;
    sum = sum * 10 - digit;
  }
  if (!negative) {
    if (sum == INT64_MIN) return false;
    sum = -sum;
  }
  if (sum < low || sum > high) return false;
  value = sum;
  return true;
}
