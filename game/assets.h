// Handles of everything loaded at start-up; -1 where a load failed.
#pragma once

#include <cstdint>

#include "game/manifest.h"
#include "platform/platform.h"

struct Assets {
  int32_t runFrames[kRunFrames];
  int32_t turboFrames[kTurboFrames];
  int32_t title;
  int32_t background;
  int32_t slide;
  int32_t turboIcon;
  int32_t lifeIcon;
  int32_t gameOver;
  int32_t music;
};

// Every handle -1: nothing loaded, everything draws and plays as nothing.
constexpr Assets NoAssets() {
  return Assets{{-1, -1, -1, -1, -1, -1}, {-1, -1}, -1, -1, -1, -1, -1, -1, -1};
}

// The kit plays effects by number; the numbers are the Sfx values (see SetEffectFiles).
inline void PlayEffect(Sfx sfx) { PlayEffect(static_cast<int32_t>(sfx)); }
