// The full-screen pictures: title, running background and game over.
#pragma once

#include "canvas.h"

namespace assetgen {

inline constexpr int kScreenWidth = 400;
inline constexpr int kScreenHeight = 300;
// The game covers everything from here down with its black floor.
inline constexpr int kFloorY = 240;

Canvas TitlePicture();
Canvas RunBackground();
Canvas GameOverPicture();

}  // namespace assetgen
