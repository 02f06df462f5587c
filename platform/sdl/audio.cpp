// Sound, mixed in the device's callback: the music read beside the title, then decoded as it
// plays and looped from its loop point, ramped down when stopped or restarted; under it, effects
// decoded once when named, on a few channels, one at a time, each replaced over a short ramp.
// The player's volumes, a pause that holds both where they are, and previews for the settings
// screen that the game's records never see.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/core/ramp.h"
#include "platform/core/volume.h"
#include "platform/platform.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/effects.h"
#include "platform/sdl/kit_parts.h"
#include "platform/sdl/music_loop.h"
#include "platform/sdl/music_stream.h"

namespace {

constexpr int32_t kMaxMusic = 4;

struct Music {
  char file[kMaxPath];
  MusicTune tune;  // plays nothing until read, nor if the file would not decode
};

// What the callback plays of the music: the music asked for, and the one it replaced while that one
// ramps down. Guarded by Kit::musicLock.
struct MusicMix {
  MusicVoice playing;
  bool on;
  MusicVoice fading;
  int32_t fadeDone;  // frames of its stop ramp played
  bool fadingOn;
  bool held;  // playing and fading stay where they are, silent
  MusicVoice preview;
  int32_t previewLeft;  // frames still to play, the last kPreviewFadeFrames fading out
  bool previewOn;
};

constexpr int32_t kPreviewMs = 1500;
constexpr int32_t kPreviewFadeMs = 500;

struct Audio {
  bool open = false;
  SoundChoices choices;
  int rate = 44100;
  int channels = 2;
  SDL_AudioDeviceID device = 0;
  Music music[kMaxMusic] = {};
  int32_t musicCount = 0;
  SDL_Thread* musicDecoder = nullptr;  // reading music[musicCount - 1]
  int32_t musicPlaying = -1;           // handle of the music the mixer is playing
  SDL_mutex* musicLock = nullptr;
  MusicMix mix = {};
};

Audio audio;
// Read by the audio thread: the music's volume, zero while muted.
std::atomic<int> musicVolume{kMusicVolume};

int32_t FrameBytes() { return audio.channels * static_cast<int32_t>(sizeof(int16_t)); }

// The device is opened for 16-bit samples and SDL may not change that, so the ramps can work on
// int16_t.
bool RampBytes(Uint8* bytes, int32_t count, int32_t& done) {
  return RampDown(reinterpret_cast<int16_t*>(bytes), count / FrameBytes(), audio.channels, done);
}

// The preview's next `count` bytes, faded out over its last part; ends it when done.
void FillPreview(MusicMix& mix, Uint8* buffer, uint32_t count) {
  mix.previewLeft = FillEnding(mix.preview, buffer, count, FrameBytes(), mix.previewLeft,
                               audio.rate * kPreviewFadeMs / 1000);
  mix.previewOn = mix.previewLeft > 0;
}

void MixMusic(MusicMix& mix, Uint8* stream, int length) {
  alignas(int16_t) Uint8 buffer[4096];
  const int32_t chunk = static_cast<int32_t>(sizeof buffer) / FrameBytes() * FrameBytes();
  SDL_LockMutex(audio.musicLock);
  // Held music leaves the silence as it is and does not move on.
  while (length > 0 && ((!mix.held && (mix.on || mix.fadingOn)) || mix.previewOn)) {
    const uint32_t count = static_cast<uint32_t>(length < chunk ? length : chunk);
    if (mix.previewOn) {
      FillPreview(mix, buffer, count);
      SDL_MixAudioFormat(stream, buffer, AUDIO_S16SYS, count, musicVolume);
    }
    if (mix.held) {
      // Only the preview sounds.
    } else if (mix.on) {
      FillVoice(mix.playing, buffer, count, FrameBytes());
      SDL_MixAudioFormat(stream, buffer, AUDIO_S16SYS, count, musicVolume);
    }
    if (!mix.held && mix.fadingOn) {
      FillVoice(mix.fading, buffer, count, FrameBytes());
      mix.fadingOn = !RampBytes(buffer, static_cast<int32_t>(count), mix.fadeDone);
      SDL_MixAudioFormat(stream, buffer, AUDIO_S16SYS, count, musicVolume);
    }
    stream += count;
    length -= static_cast<int>(count);
  }
  SDL_UnlockMutex(audio.musicLock);
}

void ApplyVolumes() {
  musicVolume = MusicMixVolume(audio.choices.musicLevel, audio.choices.muted);
  if (audio.open)
    SetEffectsVolume(EffectsMixVolume(audio.choices.effectsLevel, audio.choices.muted));
}

// The device's callback: the music, then the effects over it.
void Mix(void*, Uint8* stream, int length) {
  std::memset(stream, 0, static_cast<size_t>(length));
  MixMusic(audio.mix, stream, length);
  MixEffects(stream, length);
}

// Moves the playing music, if any, to the ramp down. Called with musicLock held.
void FadeOutMusic() {
  if (!audio.mix.on) return;
  std::swap(audio.mix.fading, audio.mix.playing);  // decoders and all
  RebindVoice(audio.mix.fading);
  RebindVoice(audio.mix.playing);
  audio.mix.fadeDone = 0;
  audio.mix.fadingOn = true;
  audio.mix.on = false;
}

int DecodeMusic(void* music) {
  // Beside the title, not before it: the frame being composed comes first.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
  Music& decoded = *static_cast<Music*>(music);
  bool tooLong = false;
  LoadTune(decoded.file, kMaxMusicMilliseconds, audio.rate, audio.channels, decoded.tune, tooLong);
  if (tooLong) {
    Warn("%s plays longer than %d minutes: the game plays without music", decoded.file,
         static_cast<int>(kMaxMusicMilliseconds / 60'000));
  }
  return 0;
}

// Waits for the music being read, if any; its tune is ready afterwards.
void FinishMusicDecode() { JoinThread(audio.musicDecoder); }

void CloseVoices() {
  CloseVoice(audio.mix.playing);
  CloseVoice(audio.mix.fading);
  CloseVoice(audio.mix.preview);
}

}  // namespace

void OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    return;
  }
  audio.musicLock = SDL_CreateMutex();
  if (!audio.musicLock) return;
  // 512 frames (12 ms) per buffer: an effect starts within about a frame of being asked for.
  // Stereo 16-bit whatever the device: SDL converts for one or more channels, and the decoders
  // and ramps need not know any other.
  SDL_AudioSpec want = {};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = Mix;
  SDL_AudioSpec have = {};
  audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio.device == 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    SDL_DestroyMutex(audio.musicLock);
    audio.musicLock = nullptr;
    // No device: the game runs silent. The subsystem stays up until SDL_Quit at the end:
    // closing it here costs a tenth of a second of start-up on machines without sound.
    return;
  }
  audio.rate = have.freq;
  audio.channels = 2;
  audio.mix = {};
  // A voice without a decoder plays MP3 music as silence; the effects are heard all the same.
  for (MusicVoice* voice : {&audio.mix.playing, &audio.mix.fading, &audio.mix.preview}) {
    OpenVoice(*voice, audio.rate, audio.channels);
  }
  // SDL chooses its sample converters on the first conversion, with nothing to keep two
  // threads apart: seen here as "No conversion from source format to float available" when the
  // music and the effects were first decoded at once, and a tune left silent. Chosen now, on
  // this thread, before the decoding threads start.
  SDL_AudioCVT converters;
  SDL_BuildAudioCVT(&converters, AUDIO_U8, 1, 22050, AUDIO_S16SYS, 2, audio.rate);
  audio.open = true;
  OpenEffects(audio.device, audio.rate, audio.channels);
  ApplyVolumes();
  SDL_PauseAudioDevice(audio.device, 0);
}

void CloseAudio() {
  FinishMusicDecode();
  if (audio.open) {
    SDL_CloseAudioDevice(audio.device);  // the callback has run for the last time
    audio.device = 0;
    CloseVoices();
    for (int32_t i = 0; i < audio.musicCount; ++i) FreeTune(audio.music[i].tune);
    SDL_DestroyMutex(audio.musicLock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  CloseEffects();
  // Never opened: nothing to forget, and nothing to write beside other soundless sessions.
  if (!audio.open && audio.musicCount == 0 && audio.musicPlaying < 0) {
    return;
  }
  // The player's choices outlive the device.
  const SoundChoices choices = audio.choices;
  audio = Audio();
  audio.choices = choices;
}

namespace {

// Music `handle`, read; null when there is none or it would not decode (silence).
const MusicTune* Tune(int32_t handle) {
  if (!audio.open || handle < 0 || handle >= audio.musicCount) return nullptr;
  FinishMusicDecode();
  const MusicTune& tune = audio.music[handle].tune;
  return TunePlays(tune) ? &tune : nullptr;
}

// Sets `voice` to play `tune` from `frame`. Called with musicLock held.
void Cue(MusicVoice& voice, const MusicTune& tune, int64_t frame) {
  CueVoice(voice, tune, frame, audio.rate, FrameBytes());
}

}  // namespace

void SetMuted(bool muted) {
  // Every session starts by saying it; without a device and without a change nothing is
  // written, so soundless sessions may start on several threads at once.
  if (!audio.open && muted == audio.choices.muted) return;
  audio.choices.muted = muted;
  ApplyVolumes();
}

void SetVolumes(int32_t music, int32_t effects) {
  audio.choices.musicLevel = Level(music);
  audio.choices.effectsLevel = Level(effects);
  ApplyVolumes();
}

void HoldSound(bool held) {
  HoldEffects(held);
  if (!audio.open) return;
  SDL_LockMutex(audio.musicLock);
  audio.mix.held = held;
  SDL_UnlockMutex(audio.musicLock);
}

void PreviewMusic(int32_t handle) {
  const MusicTune* tune = Tune(handle);
  if (!tune) return;
  SDL_LockMutex(audio.musicLock);
  MusicMix& mix = audio.mix;
  const bool playing = handle == audio.musicPlaying && mix.on;
  // Playing and not held, it is heard already; held, a copy plays on from where it stands.
  if (!playing || mix.held) {
    Cue(mix.preview, *tune, playing ? mix.playing.frame : 0);
    mix.previewLeft = audio.rate * kPreviewMs / 1000;
    mix.previewOn = true;
  }
  SDL_UnlockMutex(audio.musicLock);
}

bool Muted() { return audio.choices.muted; }

int32_t PlayingMusic() { return audio.musicPlaying; }

int32_t LoadMusic(const char* file, int32_t loopMs) {
  if (!audio.open || audio.musicCount >= kMaxMusic) return -1;
  FinishMusicDecode();
  Music& music = audio.music[audio.musicCount];
  std::snprintf(music.file, sizeof music.file, "%s", file);
  FreeTune(music.tune);
  music.tune.loopMs = loopMs;
  // Reading and checking the music takes a few milliseconds, and the title plays none: do it
  // beside the title instead of before it. StartMusic waits for it.
  audio.musicDecoder = SDL_CreateThread(DecodeMusic, "mipo music", &music);
  if (!audio.musicDecoder) DecodeMusic(&music);
  return audio.musicCount++;
}

void StartMusic(int32_t handle) {
  RecordMusic("start");
  const MusicTune* tune = Tune(handle);
  if (!tune) return;
  SDL_LockMutex(audio.musicLock);
  FadeOutMusic();  // a restart ramps the old pass down under the new one's first sample
  Cue(audio.mix.playing, *tune, 0);
  audio.mix.on = true;
  SDL_UnlockMutex(audio.musicLock);
  audio.musicPlaying = handle;
}

void StopMusic(int32_t handle) {
  RecordMusic("stop");
  if (!audio.open || handle < 0 || handle != audio.musicPlaying) return;
  SDL_LockMutex(audio.musicLock);
  FadeOutMusic();
  SDL_UnlockMutex(audio.musicLock);
  audio.musicPlaying = -1;
}
