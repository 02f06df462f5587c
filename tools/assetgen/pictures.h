// The full-screen pictures: title, running background and game over.
#pragma once

#include "canvas.h"
#include "game/playfield.h"
#include "platform/platform.h"

namespace assetgen {

// The game covers everything from here down with its black floor.
inline constexpr int kFloorY = kFloorTop;

Canvas TitlePicture();
Canvas RunBackground();
Canvas GameOverPicture();

}  // namespace assetgen
