// The player's loudness settings as both kits apply them: 0 (silent) to 10 (as loud as the game
// has always been), on the mixer's scale of 128 (SDL_MIX_MAXVOLUME).
#pragma once

#include <cstdint>

inline constexpr int32_t kFullLevel = 10;
inline constexpr int32_t kMixMaxVolume = 128;
// The music's volume at full level; effects play at full volume over it.
inline constexpr int32_t kMusicVolume = 100;

// The player's choices, which outlive a session's sound.
struct SoundChoices {
  bool muted = false;
  int32_t musicLevel = kFullLevel;
  int32_t effectsLevel = kFullLevel;
};

inline int32_t Level(int32_t level) {
  return level < 0 ? 0 : level > kFullLevel ? kFullLevel : level;
}
// The mixer volumes, 0 while muted.
inline int32_t MusicMixVolume(int32_t level, bool muted) {
  return muted ? 0 : kMusicVolume * Level(level) / kFullLevel;
}
inline int32_t EffectsMixVolume(int32_t level, bool muted) {
  return muted ? 0 : kMixMaxVolume * Level(level) / kFullLevel;
}
