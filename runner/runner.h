// The player's character: keyboard control and motion, animation, drawing.
#pragma once

#include "run/run_state.h"
#include "shell/assets.h"

// One frame of control: jumps, gravity and landing, walking, sliding, turbo start, Escape.
void UpdateRunner(RunState& run);
// One animation step: the frame changes every third call.
void AnimateRunner(RunState& run);
// Draws the sprite for the runner's state, or nothing on the hidden frames of a recovery.
void DrawRunner(const RunState& run, const Assets& assets);
