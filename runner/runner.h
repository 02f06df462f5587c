// The player's character: control and motion, animation, drawing.
#pragma once

#include "game/assets.h"
#include "game/run_state.h"
#include "platform/platform.h"

// One frame of control: jumps, gravity and landing, walking, sliding, turbo start, Escape.
void UpdateRunner(RunState& run, Input input);
// One animation step: the frame changes every third call.
void AnimateRunner(RunState& run);
// Draws the sprite for the runner's state, or nothing on the hidden frames of a recovery.
void DrawRunner(const RunState& run, const Assets& assets);

// The transitions other steps share.
// Back on the ground with no jump, slide or speed left (a new run, the flight after a hit).
void StopRunnerMotion(RunState& run);
// Turbo is over: the score counts again and the runner runs (callers may change the state).
void EndTurbo(RunState& run);
