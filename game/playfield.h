// The fixed numbers of the play field that the runner, the course and the rules share.
#pragma once

#include <cstdint>

#include "game/manifest.h"
#include "platform/platform.h"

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
inline constexpr int32_t kMaxRunnerX = kScreenWidth - kRunnerWidth;

// The floor is slot 0, a Ground slot whose top is kFloorTop. With no block under it the
// landing height is kNoSupport, which rests the runner at kRunnerHomeY.
inline constexpr int32_t kFloorTop = 240;
inline constexpr int32_t kNoSupport = kFloorTop - kRunnerHeight + 1;
static_assert(kNoSupport - 1 == kRunnerHomeY, "landing on the floor puts the runner back home");
static_assert(kRunnerHomeY + kBoxBottom < kFloorTop, "the runner's box never reaches the floor");

// Obstacles and items come onto the course at the screen's right edge. Blocks stand on the
// bottom of the screen with their tops from kBlockTopLowest up by at most kBlockTopRange; bars
// hang from the top of the screen down to kBarBottom; both are kObstacleWidthMin wide and up to
// kObstacleWidthRange more. An item floats with its top at kItemTop.
inline constexpr int32_t kEntryX = kScreenWidth;
inline constexpr int32_t kBlockTopLowest = 230;
inline constexpr int32_t kBlockTopRange = 30;
inline constexpr int32_t kBarBottom = 235;
inline constexpr int32_t kObstacleWidthMin = 5;
inline constexpr int32_t kObstacleWidthRange = 20;
inline constexpr int32_t kItemTop = 190;
// Touching edges are no contact: a sliding runner's box starts exactly where a bar ends.
static_assert(kBarBottom == kRunnerHomeY + kSlideBoxTop,
              "a slide at home passes just under a bar, and running into one is a hit");
static_assert(kBlockTopLowest < kRunnerHomeY + kBoxBottom,
              "even the lowest block stands in a running runner's way");
static_assert(kItemTop + kIconSize <= kRunnerHomeY, "an item is out of reach without a jump");

// Gravity per frame, upwards positive like verticalSpeed.
inline constexpr int32_t kGravity = 1;

// A round is this much distance; turbo can only start inside it, and past it the pause begins.
inline constexpr int32_t kRoundLength = 1100;
