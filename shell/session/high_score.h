// The high-score file: four little-endian bytes, kept beside the replays.
#pragma once

#include <cstdint>

#include "game/run_state.h"

// Brings run.highScore and the file in step: a higher score in memory is written out,
// otherwise the stored one is taken. A missing file reads as 0; a short one gives the bytes it
// has with the rest 0 (two bytes are the low half). Anything there that cannot be read as a
// regular file is left alone, and the score stays in memory only. Says whether it wrote a higher
// score to the file, or tried and failed (errno tells why).
enum class Synced : int32_t { Kept, Saved, Failed };
Synced SyncHighScore(RunState& run, const char* file);
// The score the file holds (0 when missing); false when something there cannot be read.
bool ReadHighScore(const char* file, int32_t& score);
// The same with `stored` in place of the file.
void SyncHighScoreInMemory(RunState& run, int32_t& stored);
// One warning line on stderr when the score cannot be kept: no folder, a file that is not a
// readable regular file, or a read-only folder. Returns true when it warned.
bool CheckHighScoreFile(const char* file);
// Removes the temporary files of saves cut short by a crash: the high score's `file`, and
// best.replay, the sessions and the outbox beside it; and completes a best whose save was cut
// short (CompleteBest). Only while no other copy of the game can be saving in the folder.
void RemoveStaleSaves(const char* file);
// Replaces the file with `score` as 4 little-endian bytes, never leaving it half-written.
bool WriteHighScore(const char* file, int32_t score);
