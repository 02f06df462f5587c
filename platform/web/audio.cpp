// Sound requests: recorded for the frame as the desktop kit records them, and played by the side
// (the page's WebAudio), which decoded every file before the game started.
#include <cstdio>

#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {

constexpr int32_t kMaxEffects = 16;
constexpr int32_t kMaxMusic = 4;
constexpr int32_t kMaxPath = 1024;

struct Audio {
  bool open = false;
  bool muted = false;
  char effectFiles[kMaxEffects][kMaxPath] = {};
  int32_t effectFileCount = 0;
  int32_t effect = -1;
  char musicFiles[kMaxMusic][kMaxPath] = {};
  int32_t musicLoopMs[kMaxMusic] = {};
  int32_t musicCount = 0;
  int32_t musicPlaying = -1;
};

Audio audio;

}  // namespace

void OpenAudio() { audio.open = true; }

void CloseAudio() {
  if (audio.open && audio.musicPlaying >= 0) SideMusic("", 0, false);
  audio = Audio();
}

void SetMuted(bool muted) {
  audio.muted = muted;
  if (audio.open) SideMute(muted);
}

bool Muted() { return audio.muted; }
bool EffectLoaded() { return audio.effect >= 0; }
int32_t PlayingMusic() { return audio.musicPlaying; }

void SetEffectFiles(const char* const* files, int32_t count) {
  audio.effectFileCount = 0;
  for (int32_t i = 0; i < count && i < kMaxEffects; ++i) {
    std::snprintf(audio.effectFiles[i], sizeof audio.effectFiles[i], "%s", files[i]);
    audio.effectFileCount = i + 1;
  }
}

void PlayEffect(int32_t effect) {
  const bool known = effect >= 0 && effect < audio.effectFileCount;
  const char* file = known ? audio.effectFiles[effect] : "";
  RecordEffect(file);
  if (!audio.open) return;
  audio.effect = known ? effect : -1;
  SideEffect(file);
}

int32_t LoadMusic(const char* file, int32_t loopMs) {
  if (!audio.open || audio.musicCount >= kMaxMusic) return -1;
  std::snprintf(audio.musicFiles[audio.musicCount], kMaxPath, "%s", file);
  audio.musicLoopMs[audio.musicCount] = loopMs;
  return audio.musicCount++;
}

void StartMusic(int32_t handle) {
  RecordMusic("start");
  if (!audio.open || handle < 0 || handle >= audio.musicCount) return;
  SideMusic(audio.musicFiles[handle], audio.musicLoopMs[handle], true);
  audio.musicPlaying = handle;
}

void StopMusic(int32_t handle) {
  RecordMusic("stop");
  if (!audio.open || handle < 0 || handle != audio.musicPlaying) return;
  SideMusic(audio.musicFiles[handle], 0, false);
  audio.musicPlaying = -1;
}
