// One run: the fixed sequence of work in every frame, from the chosen difficulty to the end.
#pragma once

#include <cstdint>

#include "course/course.h"
#include "run/run_state.h"
#include "shell/assets.h"

enum class FrameResult : int32_t { Continue, RunOver, Closed };

// Plays one frame of a run, presenting it. Closed means the window is closing.
FrameResult RunFrame(RunState& run, CourseTable& course, const Assets& assets);
// Generates round 1 and plays frames until the run ends. Returns false if the window closed.
bool RunLoop(RunState& run, CourseTable& course, const Assets& assets);
