// Sound: effects on a few SDL_mixer channels, one at a time, each replaced over a short ramp;
// the music read beside the title, then decoded as it plays by the mixer's music hook and
// looped from its loop point, ramped down when stopped or restarted. The player's volumes, a pause
// that holds both where they are, and previews for the settings screen that the game's records
// never see.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/asset_file.h"
#include "platform/kit_parts.h"
#include "platform/music_loop.h"
#include "platform/music_stream.h"
#include "platform/platform.h"
#include "platform/ramp.h"

namespace {

constexpr int32_t kMaxMusic = 4;
constexpr int32_t kMaxEffects = 16;
constexpr int32_t kMaxPath = 1024;

struct Music {
  char file[kMaxPath];
  MusicTune tune;  // plays nothing until read, nor if the file would not decode
};

// What the music hook plays: the music asked for, and the one it replaced while that one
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

// Effects take turns on a few mixer channels, so the ones being replaced ramp down on their
// own channels while the new one starts at once on a silent one, even when several are asked
// for within one mixer buffer.
constexpr int32_t kEffectChannels = 4;
// One more channel for previews, which sound while the game's effects are held.
constexpr int32_t kPreviewChannel = kEffectChannels;
constexpr int32_t kPreviewMs = 1500;
constexpr int32_t kPreviewFadeMs = 500;
constexpr int32_t kFullLevel = 10;

struct Audio {
  bool open = false;
  bool muted = false;
  int32_t musicLevel = kFullLevel;
  int32_t effectsLevel = kFullLevel;
  bool held = false;
  Uint16 format = AUDIO_S16SYS;
  int rate = 44100;
  int channels = 2;
  Mix_Chunk* effect = nullptr;  // the effect PlayEffect started last (one of effectChunks)
  int32_t effectChannel = 0;    // the channel it was started on
  Mix_Chunk* effectChunks[kMaxEffects] = {};
  Music music[kMaxMusic] = {};
  int32_t musicCount = 0;
  SDL_Thread* musicDecoder = nullptr;  // reading music[musicCount - 1]
  int32_t musicPlaying = -1;           // handle of the music the mixer is playing
  SDL_mutex* musicLock = nullptr;
  MusicMix mix = {};
};

Audio audio;
// The effects' files by number, kept for the frame's record even without a device: per thread,
// as the kit's core, since soundless sessions may run on several threads at once.
struct EffectNames {
  char files[kMaxEffects][kMaxPath] = {};
  int32_t count = 0;
};
thread_local EffectNames effectNames;
// Read by the mixer's thread: the music's volume, zero while muted.
std::atomic<int> musicVolume{kMusicVolume};
// Frames of each effect channel's stop ramp played so far; advanced by the mixer's thread.
std::atomic<int32_t> effectFade[kEffectChannels];

int32_t FrameBytes() { return audio.channels * static_cast<int32_t>(sizeof(int16_t)); }

// The device is opened for 16-bit samples and SDL_mixer may not change that, so the ramps can
// work on int16_t.
bool RampBytes(Uint8* bytes, int32_t count, int32_t& done) {
  return RampDown(reinterpret_cast<int16_t*>(bytes), count / FrameBytes(), audio.channels, done);
}

// The preview's next `count` bytes, faded out over its last part; ends it when done.
void FillPreview(MusicMix& mix, Uint8* buffer, uint32_t count) {
  mix.previewLeft = FillEnding(mix.preview, buffer, count, FrameBytes(), mix.previewLeft,
                               audio.rate * kPreviewFadeMs / 1000);
  mix.previewOn = mix.previewLeft > 0;
}

void MusicHook(void* context, Uint8* stream, int length) {
  MusicMix& mix = *static_cast<MusicMix*>(context);
  alignas(int16_t) Uint8 buffer[4096];
  const int32_t chunk = static_cast<int32_t>(sizeof buffer) / FrameBytes() * FrameBytes();
  SDL_LockMutex(audio.musicLock);
  // The mixer hands over silence: held music leaves it so and does not move on.
  while (length > 0 && ((!mix.held && (mix.on || mix.fadingOn)) || mix.previewOn)) {
    const uint32_t count = static_cast<uint32_t>(length < chunk ? length : chunk);
    if (mix.previewOn) {
      FillPreview(mix, buffer, count);
      SDL_MixAudioFormat(stream, buffer, audio.format, count, musicVolume);
    }
    if (mix.held) {
      // Only the preview sounds.
    } else if (mix.on) {
      FillVoice(mix.playing, buffer, count, FrameBytes());
      SDL_MixAudioFormat(stream, buffer, audio.format, count, musicVolume);
    }
    if (!mix.held && mix.fadingOn) {
      FillVoice(mix.fading, buffer, count, FrameBytes());
      mix.fadingOn = !RampBytes(buffer, static_cast<int32_t>(count), mix.fadeDone);
      SDL_MixAudioFormat(stream, buffer, audio.format, count, musicVolume);
    }
    stream += count;
    length -= static_cast<int>(count);
  }
  SDL_UnlockMutex(audio.musicLock);
}

// Registered on an effect's channel when the next effect replaces it.
void FadeEffect(int channel, void* stream, int length, void*) {
  int32_t done = effectFade[channel];
  RampBytes(static_cast<Uint8*>(stream), length, done);
  effectFade[channel] = done;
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
  Music& decoded = *static_cast<Music*>(music);
  bool tooLong = false;
  LoadTune(decoded.file, kMaxMusicMilliseconds, decoded.tune, tooLong);
  if (tooLong) {
    Warn("%s plays longer than %d minutes: the game plays without music", decoded.file,
         static_cast<int>(kMaxMusicMilliseconds / 60'000));
  }
  return 0;
}

// Waits for the music being read, if any; its tune is ready afterwards.
void FinishMusicDecode() {
  if (!audio.musicDecoder) return;
  SDL_WaitThread(audio.musicDecoder, nullptr);
  audio.musicDecoder = nullptr;
}

void CloseVoices() {
  CloseVoice(audio.mix.playing);
  CloseVoice(audio.mix.fading);
  CloseVoice(audio.mix.preview);
}

void FreeEffects() {
  if (audio.open) Mix_HaltChannel(-1);
  audio.effect = nullptr;
  for (Mix_Chunk*& chunk : audio.effectChunks) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
}

}  // namespace

void OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    return;
  }
  // 512 frames (12 ms) per buffer: an effect starts within about a frame of being asked for.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    // No device: the game runs silent. The subsystem stays up until SDL_Quit at the end:
    // closing it here costs a tenth of a second of start-up on machines without sound.
    return;
  }
  audio.musicLock = SDL_CreateMutex();
  if (!audio.musicLock) {
    Mix_CloseAudio();
    return;
  }
  Mix_QuerySpec(&audio.rate, &audio.format, &audio.channels);
  audio.mix = {};
  // A voice without a decoder (a device of more than two channels, say) plays MP3 music as
  // silence; the effects are heard all the same.
  for (MusicVoice* voice : {&audio.mix.playing, &audio.mix.fading, &audio.mix.preview}) {
    OpenVoice(*voice, audio.rate, audio.channels);
  }
  audio.open = true;
  Mix_AllocateChannels(kEffectChannels + 1);
  Mix_HookMusic(MusicHook, &audio.mix);
}

void CloseAudio() {
  FinishMusicDecode();
  if (audio.open) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    FreeEffects();
    Mix_CloseAudio();
    CloseVoices();
    for (int32_t i = 0; i < audio.musicCount; ++i) FreeTune(audio.music[i].tune);
    SDL_DestroyMutex(audio.musicLock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  effectNames.count = 0;
  // Never opened: nothing to forget, and nothing to write beside other soundless sessions.
  if (!audio.open && audio.musicCount == 0 && audio.musicPlaying < 0 && !audio.effect &&
      !audio.held) {
    return;
  }
  // The player's choices outlive the device.
  const Audio kept = audio;
  audio = Audio();
  audio.muted = kept.muted;
  audio.musicLevel = kept.musicLevel;
  audio.effectsLevel = kept.effectsLevel;
}

namespace {

void ApplyVolumes() {
  musicVolume = audio.muted ? 0 : kMusicVolume * audio.musicLevel / kFullLevel;
  if (audio.open) {
    Mix_Volume(-1, audio.muted ? 0 : MIX_MAX_VOLUME * audio.effectsLevel / kFullLevel);
  }
}

int32_t Level(int32_t level) { return level < 0 ? 0 : level > kFullLevel ? kFullLevel : level; }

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
  if (!audio.open && muted == audio.muted) return;
  audio.muted = muted;
  ApplyVolumes();
}

void SetVolumes(int32_t music, int32_t effects) {
  audio.musicLevel = Level(music);
  audio.effectsLevel = Level(effects);
  ApplyVolumes();
}

void HoldSound(bool held) {
  audio.held = held;
  if (!audio.open) return;
  SDL_LockMutex(audio.musicLock);
  audio.mix.held = held;
  SDL_UnlockMutex(audio.musicLock);
  for (int32_t channel = 0; channel < kEffectChannels; ++channel) {
    if (held) {
      Mix_Pause(channel);
    } else {
      Mix_Resume(channel);
    }
  }
}

void PreviewEffect(int32_t effect) {
  if (!audio.open || effect < 0 || effect >= effectNames.count) return;
  Mix_HaltChannel(kPreviewChannel);
  if (audio.effectChunks[effect]) Mix_PlayChannel(kPreviewChannel, audio.effectChunks[effect], 0);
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

bool Muted() { return audio.muted; }

bool EffectLoaded() { return audio.effect != nullptr; }

int32_t PlayingMusic() { return audio.musicPlaying; }

void SetEffectFiles(const char* const* files, int32_t count) {
  // The mixer's decoders are not to be used from two threads at once.
  FinishMusicDecode();
  if (audio.open) FreeEffects();  // without a device there are none, and nothing to write
  effectNames.count = 0;
  int32_t tooLong = 0;
  const char* first = nullptr;
  for (int32_t i = 0; i < count && i < kMaxEffects; ++i) {
    std::snprintf(effectNames.files[i], sizeof effectNames.files[i], "%s", files[i]);
    bool refused = false;
    if (audio.open) {
      audio.effectChunks[i] = LoadCheckedSound(files[i], kMaxEffectMilliseconds, refused);
    }
    if (refused && tooLong++ == 0) first = files[i];
    effectNames.count = i + 1;
  }
  if (tooLong == 1) {
    Warn("%s plays longer than %d seconds: that effect stays silent", first,
         static_cast<int>(kMaxEffectMilliseconds / 1000));
  } else if (tooLong > 1) {
    Warn(
        "%d sound effects (%s and others) play longer than %d seconds: they stay "
        "silent",
        tooLong, BaseName(first), static_cast<int>(kMaxEffectMilliseconds / 1000));
  }
}

void PlayEffect(int32_t effect) {
  const bool known = effect >= 0 && effect < effectNames.count;
  const char* file = known ? effectNames.files[effect] : "";
  RecordEffect(file);
  if (!audio.open) return;
  // Only one effect sounds at a time: the previous one goes even if this file did not load,
  // over a ramp on its channel while this one starts on another, one that is already silent.
  const int32_t previous = audio.effectChannel;
  if (Mix_Playing(previous)) {
    effectFade[previous] = 0;
    Mix_RegisterEffect(previous, FadeEffect, nullptr, nullptr);
  }
  int32_t next = (previous + 1) % kEffectChannels;
  for (int32_t step = 1; step < kEffectChannels; ++step) {
    const int32_t channel = (previous + step) % kEffectChannels;
    if (!Mix_Playing(channel) || effectFade[channel] >= kStopRampFrames) {
      next = channel;
      break;
    }
  }
  Mix_HaltChannel(next);
  Mix_UnregisterAllEffects(next);
  audio.effect = known ? audio.effectChunks[effect] : nullptr;
  audio.effectChannel = next;
  if (audio.effect) Mix_PlayChannel(next, audio.effect, 0);
  if (audio.held) Mix_Pause(next);  // a new effect waits with the others
}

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
