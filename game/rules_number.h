// The number of the rules, written into every replay so that a replay is only ever judged by
// the rules that made it. Raise it with any change that alters what a frame does, draws or asks
// of the sound (anything a trace shows); a golden test fails until the number and the stored
// traces agree again.
#pragma once

#include <cstdint>

inline constexpr int32_t kRulesNumber = 1;
