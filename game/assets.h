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

// A handle for every frame of the two sheets, one for each other picture, one for the music.
static_assert(sizeof(Assets) ==
                  sizeof(int32_t) * (kRunFrames + kTurboFrames + (kPictureCount - 2) + 1),
              "Assets holds a handle for every picture in the manifest and the music");

// Every handle -1: nothing loaded, everything draws and plays as nothing.
constexpr Assets NoAssets() {
  Assets assets{};
  for (int32_t& frame : assets.runFrames) frame = -1;
  for (int32_t& frame : assets.turboFrames) frame = -1;
  assets.title = assets.background = assets.slide = -1;
  assets.turboIcon = assets.lifeIcon = assets.gameOver = -1;
  assets.music = -1;
  return assets;
}

// The kit plays effects by number; the numbers are the Sfx values (see SetEffectFiles).
inline void PlayEffect(Sfx sfx) { PlayEffect(static_cast<int32_t>(sfx)); }
