// Mipo, the runner, and the two item icons.
#pragma once

#include "canvas.h"
#include "game/manifest.h"

namespace assetgen {

inline constexpr int kFrameWidth = kSpriteWidth;
inline constexpr int kFrameHeight = kSpriteHeight;
inline constexpr int kRunPoses = ::kRunFrames - 1;  // followed by one airborne frame
inline constexpr int kItemSize = kIconSize;

Canvas RunnerSheet();  // kRunPoses running frames + the airborne pose
Canvas TurboSheet();
Canvas SlideSprite();
Canvas LifeItem();
Canvas TurboItem();

// Mipo knocked out, for the game-over panel.
Canvas DizzyMipo();

// Named colours shared with the pictures so everything sits in one palette.
namespace colour {
inline constexpr Rgb kInk{24, 20, 28};
inline constexpr Rgb kBody{255, 176, 88};
inline constexpr Rgb kBodyShade{228, 128, 64};
inline constexpr Rgb kBodyLight{255, 226, 164};
inline constexpr Rgb kCheek{244, 112, 124};
inline constexpr Rgb kWhite{255, 252, 244};
inline constexpr Rgb kCoral{238, 84, 100};
inline constexpr Rgb kCoralDark{184, 48, 72};
inline constexpr Rgb kCoralLight{255, 190, 190};
inline constexpr Rgb kAmber{255, 212, 64};
inline constexpr Rgb kAmberDark{232, 132, 36};
inline constexpr Rgb kTeal{56, 164, 214};
inline constexpr Rgb kTealDark{32, 104, 168};
inline constexpr Rgb kTealLight{150, 216, 244};
}  // namespace colour

}  // namespace assetgen
