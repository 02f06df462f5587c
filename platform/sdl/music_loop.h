// Looping playback of decoded PCM with an intro: after the end, play resumes at the loop point.
#pragma once

#include <cstdint>

struct LoopedPcm {
  const uint8_t* data;
  uint32_t length;     // bytes
  uint32_t loopStart;  // bytes; where each pass after the first begins
  uint32_t position;   // bytes; next byte to play
};

// Byte offset of `loopMs` into PCM of `rate` frames per second and `frameBytes` per frame,
// rounded down to a whole frame (and kept inside the data).
uint32_t LoopStartBytes(int32_t loopMs, int32_t rate, int32_t frameBytes, uint32_t length);

// Copies the next `count` bytes of the looped stream into `out`, wrapping from the end to
// loopStart as often as needed.
void FillLooped(LoopedPcm& pcm, uint8_t* out, uint32_t count);
