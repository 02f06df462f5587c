// The rules of a run: rounds and their pause, hits and recovery, pickups, score, game over;
// and the parts of the frame no other step owns (music, heads-up text, stock icons).
// Each function either changes the records it is given or draws from const ones.
#pragma once

#include <cstdint>

#include "course/course.h"
#include "game/assets.h"
#include "game/run_state.h"

// Puts the run back to its starting values and lays out a fresh course with only the floor.
// highScore, difficulty, the animation counters and landingHeight carry over.
void ResetRun(RunState& run, CourseTable& course);

// Starts or stops the music when the wanted state differs from the one last set.
void SyncMusic(RunState& run, int32_t music);

// Past a round's distance: the pause begins (score frozen, course cleared, round number up, a
// turbo ended). Repeated on every frame of the pause.
void RoundBreakStep(RunState& run, CourseTable& course);
// At the end of the pause: the next round's course, its bonus, distance back to 0.
void NextRoundStep(RunState& run, CourseTable& course);
// With no lives left: the course, the score and the music stop.
void GameOverStep(RunState& run);

// Tests for contact only in normal play outside turbo; plays its sound and takes a collected
// item off the course.
HitResult CollisionStep(RunState& run, CourseTable& course);
// Starts a hit and carries it through its flight and recovery, or applies a pickup.
void OutcomeStep(RunState& run, HitResult contact);
// Distance, the per-frame point and the high score.
void ProgressStep(RunState& run);

// Score, high score and round in the top-left corner, at the current font size.
void DrawHeadsUp(const RunState& run);
// The pause's banners: the round number, "Are you ready?", "Go!!!".
void DrawRoundBanner(const RunState& run);
// The game-over picture, once no lives are left.
void DrawGameOver(const RunState& run, const Assets& assets);
// Lives and turbo charges as rows of icons.
void DrawStockIcons(const RunState& run, const Assets& assets);
