// One frame of a run: the fixed order of work, from the keys to the presented picture.
#pragma once

#include <cstdint>

#include "course/course.h"
#include "game/assets.h"
#include "game/run_state.h"
#include "platform/platform.h"

enum class FrameResult : int32_t { Continue, RunOver, Closed };

// Lays out round 1's course for the chosen difficulty.
void StartRun(RunState& run, CourseTable& course);
// Plays one frame of a run with the frame's keys, presenting it. Closed means the window is
// closing.
FrameResult RunFrame(RunState& run, CourseTable& course, const Assets& assets, Input input);
