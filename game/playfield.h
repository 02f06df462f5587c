// The fixed numbers of the play field that the runner, the course and the rules share.
#pragma once

#include <cstdint>

#include "game/manifest.h"

// Where a run starts and where the runner comes back after a hit.
inline constexpr int32_t kRunnerHomeX = 60;
inline constexpr int32_t kRunnerHomeY = 220;
// The runner's sprite; its collision box is shorter (below).
inline constexpr int32_t kRunnerWidth = kSpriteWidth;
inline constexpr int32_t kRunnerHeight = kSpriteHeight;
// The collision box spans these rows of the sprite: from the top (from kSlideBoxTop while
// sliding) down to, not including, kBoxBottom.
inline constexpr int32_t kBoxBottom = 17;
inline constexpr int32_t kSlideBoxTop = 15;
// Walking stops here: the sprite's right edge on the screen's.
inline constexpr int32_t kMaxRunnerX = 400 - kRunnerWidth;

// The floor is slot 0, a Ground slot whose top is kFloorTop. With no block under it the
// landing height is kNoSupport, which rests the runner at kRunnerHomeY.
inline constexpr int32_t kFloorTop = 240;
inline constexpr int32_t kNoSupport = kFloorTop - kRunnerHeight + 1;

// Gravity per frame, upwards positive like verticalSpeed.
inline constexpr int32_t kGravity = 1;

// A round is this much distance; turbo can only start inside it, and past it the pause begins.
inline constexpr int32_t kRoundLength = 1100;
