// The desktop's sound, a part of the session (audio.cpp): the device, the music read and
// playing, and what the device's callback mixes of it.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/core/ramp.h"
#include "platform/core/volume.h"
#include "platform/platform.h"
#include "platform/sdl/music_stream.h"

constexpr int32_t kMaxMusic = 4;

struct KitMusic {
  char file[kMaxPath];
  MusicTune tune;  // plays nothing until read, nor if the file would not decode
};

// What the callback plays of the music: the music asked for, and the one it replaced while that one
// ramps down. Guarded by Kit::musicLock.
struct KitMusicMix {
  MusicVoice playing;
  bool on;
  MusicVoice fading;
  int32_t fadeDone;  // frames of its stop ramp played
  bool fadingOn;
  bool held;  // paused: a preview plays a copy of the music from where it stands
  MusicVoice preview;
  int32_t previewLeft;  // frames still to play, the last kPreviewFadeFrames fading out
  bool previewOn;
  int volume;  // the music's, 0 while muted
};

constexpr int32_t kPreviewMs = 1500;
constexpr int32_t kPreviewFadeMs = 500;

struct KitAudio {
  bool open = false;
  SoundChoices choices;
  int rate = 44100;
  int channels = 2;
  SDL_AudioDeviceID device = 0;
  KitMusic music[kMaxMusic] = {};
  int32_t musicCount = 0;
  SDL_Thread* musicDecoder = nullptr;  // reading music[decoding]
  int32_t decoding = 0;
  int32_t musicPlaying = -1;  // handle of the music the mixer is playing
  SDL_mutex* musicLock = nullptr;
  KitMusicMix mix = {};
  // The pause: the music's and the effects' gain on its ramp (platform/core/ramp.h), which the
  // callback moves toward silence while held. Guarded by the device's lock.
  bool held = false;
  int32_t holdLevel = kStopRampFrames;
};
