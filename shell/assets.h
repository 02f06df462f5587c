// Handles of everything loaded at start-up; -1 where a load failed.
#pragma once

#include <cstdint>

struct Assets {
  int32_t runFrames[6];
  int32_t turboFrames[2];
  int32_t title;
  int32_t background;
  int32_t slide;
  int32_t turboIcon;
  int32_t lifeIcon;
  int32_t gameOver;
  int32_t music;
  uint32_t black;
};
