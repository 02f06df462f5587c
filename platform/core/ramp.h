// Stopping a sound over a few milliseconds instead of on one sample, which would click.
#pragma once

#include <cstdint>

// 5 ms at 44100 Hz: short enough to sound like a stop, long enough to leave no click.
inline constexpr int32_t kStopRampFrames = 220;

// Scales interleaved 16-bit frames along a straight ramp down to silence, carrying on from
// `done` frames into it (so it may span several buffers); frames past its end become silence.
// Returns true once the ramp has run out.
bool RampDown(int16_t* samples, int32_t frames, int32_t channels, int32_t& done);

// A pause's fade: `level` is where the gain stands on a ramp of kStopRampFrames steps (that
// many: full, 0: silent). Each frame it takes one step, down while `held` and up otherwise, and
// the frame is scaled by it, so holding and letting go both take 5 ms and never jump.
void RampHold(int16_t* samples, int32_t frames, int32_t channels, bool held, int32_t& level);
