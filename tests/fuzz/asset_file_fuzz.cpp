// Any file in place of a picture or a sound: the header checks decide what reaches the real
// decoders (SDL_image's, libmpg123 and SDL's WAV reader), and what does reach them
// must decode to what the header said, within the sound's budget, and leave nothing behind.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl/asset_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);

  const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size());
  if (SDL_Surface* picture = DecodeCheckedPicture(bytes, kMaxPictureSide)) {
    Check(header.type != PictureType::Unknown && header.scans <= kMaxJpegScans);
    Check(picture->w == header.width && picture->h == header.height);
    SDL_FreeSurface(picture);
  }

  const SoundHeader sound = ReadSoundHeader(bytes.data(), bytes.size());
  Check(sound.type == SoundType::Unknown || sound.milliseconds >= 0);
  bool tooLong = false;
  Sound decoded;
  if (DecodeCheckedSound(bytes, kMaxEffectMilliseconds, 44100, 2, decoded, tooLong)) {
    Check(sound.type != SoundType::Unknown && sound.milliseconds <= kMaxEffectMilliseconds);
    Check(!tooLong && !decoded.samples.empty() && decoded.samples.size() % 2 == 0);
    // No more than it declared, give or take the decoder's last frame.
    Check(static_cast<int64_t>(decoded.samples.size() / 2) <=
          (sound.milliseconds + 1000) * 44100 / 1000);
  } else {
    Check(decoded.samples.empty());
    Check(tooLong ==
          (sound.type != SoundType::Unknown && sound.milliseconds > kMaxEffectMilliseconds));
  }
  return 0;
}
