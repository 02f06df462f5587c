#include "platform/core/ramp.h"

bool RampDown(int16_t* samples, int32_t frames, int32_t channels, int32_t& done) {
  for (int32_t f = 0; f < frames; ++f) {
    const int32_t left = done < kStopRampFrames ? kStopRampFrames - 1 - done : 0;
    for (int32_t c = 0; c < channels; ++c) {
      int16_t& s = samples[f * channels + c];
      s = static_cast<int16_t>(static_cast<int32_t>(s) * left / kStopRampFrames);
    }
    if (done < kStopRampFrames) ++done;
  }
  return done >= kStopRampFrames;
}

void RampHold(int16_t* samples, int32_t frames, int32_t channels, bool held, int32_t& level) {
  for (int32_t f = 0; f < frames; ++f) {
    if (held && level > 0) --level;
    if (!held && level < kStopRampFrames) ++level;
    if (level == kStopRampFrames) continue;
    for (int32_t c = 0; c < channels; ++c) {
      int16_t& s = samples[f * channels + c];
      s = static_cast<int16_t>(static_cast<int32_t>(s) * level / kStopRampFrames);
    }
  }
}
