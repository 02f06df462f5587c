#include "platform/sdl/music_loop.h"

#include <cstring>

uint32_t LoopStartBytes(int32_t loopMs, int32_t rate, int32_t frameBytes, uint32_t length) {
  if (loopMs < 0 || frameBytes <= 0) return 0;
  const uint64_t frames = static_cast<uint64_t>(loopMs) * static_cast<uint64_t>(rate) / 1000u;
  const uint64_t bytes = frames * static_cast<uint64_t>(frameBytes);
  if (bytes >= length) return 0;  // a loop point past the end would never be reached
  return static_cast<uint32_t>(bytes);
}

void FillLooped(LoopedPcm& pcm, uint8_t* out, uint32_t count) {
  if (pcm.length == 0 || pcm.loopStart >= pcm.length) {
    std::memset(out, 0, count);
    return;
  }
  while (count > 0) {
    if (pcm.position >= pcm.length) pcm.position = pcm.loopStart;
    uint32_t chunk = pcm.length - pcm.position;
    if (chunk > count) chunk = count;
    std::memcpy(out, pcm.data + pcm.position, chunk);
    out += chunk;
    count -= chunk;
    pcm.position += chunk;
  }
}
