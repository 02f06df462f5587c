// The browser's sound, a part of the session (audio.cpp): what was asked of the page's sound.
#pragma once

#include <cstdint>

#include "platform/core/volume.h"
#include "platform/platform.h"

constexpr int32_t kMaxMusic = 4;

struct KitAudio {
  bool open = false;
  SoundChoices choices;
  bool held = false;
  int32_t effect = -1;
  char musicFiles[kMaxMusic][kMaxPath] = {};
  int32_t musicLoopMs[kMaxMusic] = {};
  int32_t musicCount = 0;
  int32_t musicPlaying = -1;
};
