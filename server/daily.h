// The server's clock and the daily boards: UTC dates and times, and each day's seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/session/replay.h"

// The server's time. Under test MIPO_SCORES_CLOCK_FILE names a file of seconds to add to it,
// read at every look, so a test can move the clock of a running server.
int64_t NowMicros();
// That file, when the clock is moved; else null.
const char* MovedClock();
// "YYYY-MM-DD" of a time in seconds since 1970.
std::string UtcDate(int64_t seconds);
// "YYYY-MM-DDTHH:MM:SSZ" of a time in microseconds since 1970.
std::string UtcTime(int64_t micros);
// The UTC date now.
std::string Today();

// The file that keeps the daily secret unless told: beside a SQLite file and named after it
// (scores.sqlite: scores.daily-secret), so losing the boards' file cannot lose it; "" for
// PostgreSQL or a database in memory.
std::string DefaultSecretFile(const std::string& db);
// The daily secret as 64 hex digits, from `file` when it is there; else `fallback` (the
// database's) is written to it, once, readable by the server alone. False with `error` when the
// file is not a secret's or cannot be made.
bool KeptDailySecret(const std::string& file, const std::string& fallback, std::string& hex,
                     std::string& error);

// The seed of a day's board for a difficulty, from the store's secret.
uint32_t DailySeed(const std::string& secret, const std::string& date, int32_t difficulty);
// The daily board a session counts for: its first run's difficulty with that day's seed, today
// or yesterday (a session may span midnight).
std::optional<std::string> DailyOf(const std::string& secret, uint32_t seed,
                                   const std::vector<ReplayRun>& runs);
