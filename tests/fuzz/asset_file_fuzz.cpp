// Any file in place of a picture or a sound: the header checks decide what reaches the real
// decoders (SDL_image's, and SDL_mixer's on an open audio device), and what does reach them
// must decode to what the header said, within the sound's budget, and leave nothing behind.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/asset_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Check(SDL_Init(SDL_INIT_AUDIO) == 0);
  Check(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) == 0);
  return 0;
}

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
  if (Mix_Chunk* chunk = DecodeCheckedSound(bytes, kMaxEffectMilliseconds, tooLong)) {
    Check(sound.type != SoundType::Unknown && sound.milliseconds <= kMaxEffectMilliseconds);
    Check(!tooLong);
    Mix_FreeChunk(chunk);
  } else {
    Check(tooLong ==
          (sound.type != SoundType::Unknown && sound.milliseconds > kMaxEffectMilliseconds));
  }
  return 0;
}
