// The rules of a run: rounds and their pause, hits and recovery, pickups, score, game over;
// and the parts of the frame no other step owns (music, heads-up text, stock icons).
#pragma once

#include <cstdint>

#include "course/course.h"
#include "run/run_state.h"
#include "shell/assets.h"

// Starts or stops the music when the wanted state differs from the one last set.
void SyncMusic(RunState& run, int32_t music);
// Score, high score and round in the top-left corner, at the current font size.
void DrawHeadsUp(const RunState& run, uint32_t black);
// After a round's distance: the pause with its banners, then the next round's course.
void RoundStep(RunState& run, CourseTable& course, uint32_t black);
// With no lives left: the game-over picture, and the course, score and music stop.
void GameOverStep(RunState& run, const Assets& assets);
// Lives and turbo charges as rows of icons.
void DrawStockIcons(const RunState& run, const Assets& assets);
// Tests for contact only in normal play outside turbo.
void CollisionStep(RunState& run, CourseTable& course);
// Carries a hit through its flight and recovery, or applies a pickup.
void OutcomeStep(RunState& run);
// Distance, the per-frame point and the high score.
void ProgressStep(RunState& run);
