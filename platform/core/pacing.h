// Frames at 60 a second by the clock, for both kits: the desktop sleeps until the next is due,
// the page steps on the browser's animation frames when one is. Late by more than a frame
// starts the count afresh; a little late catches up one frame.
#pragma once

#include <cstdint>

inline constexpr double kFrameMs = 1000.0 / 60.0;

// `due` is when the next frame is due, in milliseconds on the caller's clock; 0: at the next
// look.
// Whether the next frame is due at `now`, within `slackMs` of it; the first look starts the count
// at `now`.
bool FrameDue(double& due, double now, double slackMs);
// The due frame was taken at `now`: the next is due a frame after it, or, when that is already
// more than a frame behind `now`, a frame from now. False when the count started afresh.
bool NextFrame(double& due, double now);
// One animation frame of the page at `now`: how many steps it takes (0, 1 or, to catch up one
// slow frame, 2 when `catchUp`), the due time moved on past them.
int32_t StepsDue(double& due, double now, double slackMs, bool catchUp);
