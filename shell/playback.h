// Playing a recorded session back, set up and judged the same way in the window, the simulator
// and the tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "shell/session/launch.h"
#include "shell/session/replay.h"

struct Game;

// Reads a replay to play back. 0 when it can be played; else, having warned, the exit status:
// kExitBadInput when it is malformed, kExitDiffers when this game cannot judge it.
int32_t OpenReplay(const char* file, Replay& replay);
// Plays `replay` in `game`: its seed, its keys and its frame count in `config`, its high score
// in memory, its checks compared as they pass (its keys are read in order, so it is not
// const). Nothing is recorded, nothing is saved.
void SetUpPlayback(Replay& replay, Game& game, Launch& launch, HostConfig& config);
// The verdict once played; `cutShort` when stopped on purpose before its end. Warns with the
// reason when it is not a match.
Verdict JudgeSession(const Replay& replay, const Launch& launch, bool cutShort);
