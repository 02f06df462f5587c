// Whole numbers as options, key scripts and replays write them: digits only (and a leading '-'
// where negative numbers are allowed), no spaces, no '+', no other base.
#pragma once

#include <cstdint>
#include <string_view>

// Reads `text` into `value` when it is a number from `low` to `high`; a '-' is taken only when
// `low` is negative. False, leaving `value` alone, for anything else, however long.
bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t& value);
