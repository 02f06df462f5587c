// A new high score saved with the files that go with it, in an order that a kill or a full disk
// at any moment leaves agreeing: the session's replay and its outbox entry first, then a note of
// the score, best.replay, the high score, and the note cleared. The next start completes a save
// the note says was under way: the high score never stands without its best.replay, nor
// best.replay ahead of the high score.
#pragma once

#include <cstdint>
#include <string>

#include "game/run_state.h"

struct Launch;

inline constexpr const char* kBestPendingName = "best.pending";

// The best run's score of a replay's text, or -1 when it is no replay.
int32_t BestOfReplay(const std::string& text);
// Once the session's replay and outbox entry are durable: best.replay as `replayText` and the
// high score file `highScoreFile` as `score`, through the note. False (errno set) when a step
// fails; the high score is then left as it was.
bool SaveBest(const std::string& replayText, int32_t score, const char* highScoreFile);
// At start, with the save folder's lock held: a save cut short once best.replay was in place has
// its high score raised to it; one cut short before has its note dropped.
void CompleteBest(const char* highScoreFile);

// EnterTitle's sync for a recording session: a higher score in memory is handed to the
// session's writer, to be saved with its replay from the next frame on (never on this one);
// otherwise the stored one, or the one already handed on, is taken.
void SyncHighScoreLater(RunState& run, const char* highScoreFile, Launch& launch);
