// Sound, mixed in the device's callback: the music read beside the title, then decoded as it
// plays and looped from its loop point, ramped down when stopped or restarted; under it, effects
// decoded once when named, on a few channels, one at a time, each replaced over a short ramp.
// The player's volumes, a pause that holds both where they are, and previews for the settings
// screen that the game's records never see.
#include <SDL.h>

#include <algorithm>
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

int32_t FrameBytes() { return Backend().audio.channels * static_cast<int32_t>(sizeof(int16_t)); }

// The device is opened for 16-bit samples and SDL may not change that, so the ramps can work on
// int16_t.
bool RampBytes(Uint8* bytes, int32_t count, int32_t& done) {
  return RampDown(reinterpret_cast<int16_t*>(bytes), count / FrameBytes(), Backend().audio.channels,
                  done);
}

// The preview's next `count` bytes, faded out over its last part; ends it when done.
void FillPreview(KitMusicMix& mix, Uint8* buffer, uint32_t count) {
  mix.previewLeft = FillEnding(mix.preview, buffer, count, FrameBytes(), mix.previewLeft,
                               Backend().audio.rate * kPreviewFadeMs / 1000);
  mix.previewOn = mix.previewLeft > 0;
}

// The music playing, and the one ramping down under it.
void MixMusic(KitMusicMix& mix, Uint8* stream, int length) {
  alignas(int16_t) Uint8 buffer[4096];
  const int32_t chunk = static_cast<int32_t>(sizeof buffer) / FrameBytes() * FrameBytes();
  SDL_LockMutex(Backend().audio.musicLock);
  while (length > 0 && (mix.on || mix.fadingOn)) {
    const uint32_t count = static_cast<uint32_t>(length < chunk ? length : chunk);
    if (mix.on) {
      FillVoice(mix.playing, buffer, count, FrameBytes());
      SDL_MixAudioFormat(stream, buffer, AUDIO_S16SYS, count, mix.volume);
    }
    if (mix.fadingOn) {
      FillVoice(mix.fading, buffer, count, FrameBytes());
      mix.fadingOn = !RampBytes(buffer, static_cast<int32_t>(count), mix.fadeDone);
      SDL_MixAudioFormat(stream, buffer, AUDIO_S16SYS, count, mix.volume);
    }
    stream += count;
    length -= static_cast<int>(count);
  }
  SDL_UnlockMutex(Backend().audio.musicLock);
}

// The settings screen's moment of music, which sounds through a pause.
void MixMusicPreview(KitMusicMix& mix, Uint8* stream, int length) {
  alignas(int16_t) Uint8 buffer[4096];
  const int32_t chunk = static_cast<int32_t>(sizeof buffer) / FrameBytes() * FrameBytes();
  SDL_LockMutex(Backend().audio.musicLock);
  while (length > 0 && mix.previewOn) {
    const uint32_t count = static_cast<uint32_t>(length < chunk ? length : chunk);
    FillPreview(mix, buffer, count);
    SDL_MixAudioFormat(stream, buffer, AUDIO_S16SYS, count, mix.volume);
    stream += count;
    length -= static_cast<int>(count);
  }
  SDL_UnlockMutex(Backend().audio.musicLock);
}

void ApplyVolumes() {
  KitAudio& audio = Backend().audio;
  const int music = MusicMixVolume(audio.choices.musicLevel, audio.choices.muted);
  if (audio.musicLock) SDL_LockMutex(audio.musicLock);
  audio.mix.volume = music;
  if (audio.musicLock) SDL_UnlockMutex(audio.musicLock);
  if (audio.open)
    SetEffectsVolume(EffectsMixVolume(audio.choices.effectsLevel, audio.choices.muted));
}

// The device's callback, on SDL's thread, for the session that opened the device: the music,
// then the effects over it.
void Mix(void* session, Uint8* stream, int length) {
  WorkFor(*static_cast<Session*>(session));
  std::memset(stream, 0, static_cast<size_t>(length));
  KitAudio& audio = Backend().audio;
  // Paused, the game's sound plays on only while it fades out, then stands where it is; let go,
  // it fades in from there. Previews sound either way.
  const int32_t frames = length / FrameBytes();
  const int32_t sounding = audio.held ? std::min(frames, audio.holdLevel) : frames;
  MixMusic(audio.mix, stream, sounding * FrameBytes());
  MixEffects(stream, sounding * FrameBytes());
  RampHold(reinterpret_cast<int16_t*>(stream), sounding, audio.channels, audio.held,
           audio.holdLevel);
  MixMusicPreview(audio.mix, stream, length);
  MixPreviewEffect(stream, length);
}

// Moves the playing music, if any, to the ramp down. Called with musicLock held.
void FadeOutMusic() {
  if (!Backend().audio.mix.on) return;
  std::swap(Backend().audio.mix.fading, Backend().audio.mix.playing);  // decoders and all
  RebindVoice(Backend().audio.mix.fading);
  RebindVoice(Backend().audio.mix.playing);
  Backend().audio.mix.fadeDone = 0;
  Backend().audio.mix.fadingOn = true;
  Backend().audio.mix.on = false;
}

int DecodeMusic(void* session) {
  WorkFor(*static_cast<Session*>(session));
  // Beside the title, not before it: the frame being composed comes first.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
  KitMusic& decoded = Backend().audio.music[Backend().audio.decoding];
  bool tooLong = false;
  LoadTune(decoded.file, kMaxMusicMilliseconds, Backend().audio.rate, Backend().audio.channels,
           decoded.tune, tooLong);
  if (tooLong) {
    Warn("%s plays longer than %d minutes: the game plays without music", decoded.file,
         static_cast<int>(kMaxMusicMilliseconds / 60'000));
  }
  return 0;
}

// Waits for the music being read, if any; its tune is ready afterwards.
void FinishMusicDecode() { JoinThread(Backend().audio.musicDecoder); }

void CloseVoices() {
  CloseVoice(Backend().audio.mix.playing);
  CloseVoice(Backend().audio.mix.fading);
  CloseVoice(Backend().audio.mix.preview);
}

}  // namespace

void OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    return;
  }
  Backend().audio.musicLock = SDL_CreateMutex();
  if (!Backend().audio.musicLock) return;
  // 512 frames (12 ms) per buffer: an effect starts within about a frame of being asked for.
  // Stereo 16-bit whatever the device: SDL converts for one or more channels, and the decoders
  // and ramps need not know any other.
  SDL_AudioSpec want = {};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = Mix;
  want.userdata = &Kit();
  SDL_AudioSpec have = {};
  Backend().audio.device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (Backend().audio.device == 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    SDL_DestroyMutex(Backend().audio.musicLock);
    Backend().audio.musicLock = nullptr;
    // No device: the game runs silent. The subsystem stays up until SDL_Quit at the end:
    // closing it here costs a tenth of a second of start-up on machines without sound.
    return;
  }
  Backend().audio.rate = have.freq;
  Backend().audio.channels = 2;
  Backend().audio.mix = {};
  // A voice without a decoder plays MP3 music as silence; the effects are heard all the same.
  for (MusicVoice* voice :
       {&Backend().audio.mix.playing, &Backend().audio.mix.fading, &Backend().audio.mix.preview}) {
    OpenVoice(*voice, Backend().audio.rate, Backend().audio.channels);
  }
  // SDL chooses its sample converters on the first conversion, with nothing to keep two
  // threads apart: seen here as "No conversion from source format to float available" when the
  // music and the effects were first decoded at once, and a tune left silent. Chosen now, on
  // this thread, before the decoding threads start.
  SDL_AudioCVT converters;
  SDL_BuildAudioCVT(&converters, AUDIO_U8, 1, 22050, AUDIO_S16SYS, 2, Backend().audio.rate);
  Backend().audio.open = true;
  OpenEffects(Backend().audio.device, Backend().audio.rate, Backend().audio.channels);
  ApplyVolumes();
  SDL_PauseAudioDevice(Backend().audio.device, 0);
}

void CloseAudio() {
  FinishMusicDecode();
  if (Backend().audio.open) {
    SDL_CloseAudioDevice(Backend().audio.device);  // the callback has run for the last time
    Backend().audio.device = 0;
    CloseVoices();
    for (int32_t i = 0; i < Backend().audio.musicCount; ++i)
      FreeTune(Backend().audio.music[i].tune);
    SDL_DestroyMutex(Backend().audio.musicLock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  CloseEffects();
  // Never opened: nothing to forget, and nothing to write beside other soundless sessions.
  if (!Backend().audio.open && Backend().audio.musicCount == 0 &&
      Backend().audio.musicPlaying < 0) {
    return;
  }
  // The player's choices outlive the device.
  const SoundChoices choices = Backend().audio.choices;
  Backend().audio = KitAudio();
  Backend().audio.choices = choices;
}

namespace {

// Music `handle`, read; null when there is none or it would not decode (silence).
const MusicTune* Tune(int32_t handle) {
  if (!Backend().audio.open || handle < 0 || handle >= Backend().audio.musicCount) return nullptr;
  FinishMusicDecode();
  const MusicTune& tune = Backend().audio.music[handle].tune;
  return TunePlays(tune) ? &tune : nullptr;
}

// Sets `voice` to play `tune` from `frame`. Called with musicLock held.
void Cue(MusicVoice& voice, const MusicTune& tune, int64_t frame) {
  CueVoice(voice, tune, frame, Backend().audio.rate, FrameBytes());
}

}  // namespace

void SetMuted(bool muted) {
  // Every session starts by saying it; without a device and without a change nothing is
  // written, so soundless sessions may start on several threads at once.
  if (!Backend().audio.open && muted == Backend().audio.choices.muted) return;
  Backend().audio.choices.muted = muted;
  ApplyVolumes();
}

void SetVolumes(int32_t music, int32_t effects) {
  Backend().audio.choices.musicLevel = Level(music);
  Backend().audio.choices.effectsLevel = Level(effects);
  ApplyVolumes();
}

void HoldSound(bool held) {
  if (!Backend().audio.open) return;
  SDL_LockMutex(Backend().audio.musicLock);
  Backend().audio.mix.held = held;
  SDL_UnlockMutex(Backend().audio.musicLock);
  SDL_LockAudioDevice(Backend().audio.device);
  Backend().audio.held = held;
  SDL_UnlockAudioDevice(Backend().audio.device);
}

void PreviewMusic(int32_t handle) {
  const MusicTune* tune = Tune(handle);
  if (!tune) return;
  SDL_LockMutex(Backend().audio.musicLock);
  KitMusicMix& mix = Backend().audio.mix;
  const bool playing = handle == Backend().audio.musicPlaying && mix.on;
  // Playing and not held, it is heard already; held, a copy plays on from where it stands.
  if (!playing || mix.held) {
    Cue(mix.preview, *tune, playing ? mix.playing.frame : 0);
    mix.previewLeft = Backend().audio.rate * kPreviewMs / 1000;
    mix.previewOn = true;
  }
  SDL_UnlockMutex(Backend().audio.musicLock);
}

bool Muted() { return Backend().audio.choices.muted; }

int32_t PlayingMusic() { return Backend().audio.musicPlaying; }

int32_t LoadMusic(const char* file, int32_t loopMs) {
  if (!Backend().audio.open || Backend().audio.musicCount >= kMaxMusic) return -1;
  FinishMusicDecode();
  KitMusic& music = Backend().audio.music[Backend().audio.musicCount];
  std::snprintf(music.file, sizeof music.file, "%s", file);
  FreeTune(music.tune);
  music.tune.loopMs = loopMs;
  // Reading and checking the music takes a few milliseconds, and the title plays none: do it
  // beside the title instead of before it. StartMusic waits for it.
  Backend().audio.decoding = Backend().audio.musicCount;
  Backend().audio.musicDecoder = SDL_CreateThread(DecodeMusic, "mipo music", &Kit());
  if (!Backend().audio.musicDecoder) DecodeMusic(&Kit());
  return Backend().audio.musicCount++;
}

void StartMusic(int32_t handle) {
  RecordMusic("start");
  const MusicTune* tune = Tune(handle);
  if (!tune) return;
  SDL_LockMutex(Backend().audio.musicLock);
  FadeOutMusic();  // a restart ramps the old pass down under the new one's first sample
  Cue(Backend().audio.mix.playing, *tune, 0);
  Backend().audio.mix.on = true;
  SDL_UnlockMutex(Backend().audio.musicLock);
  Backend().audio.musicPlaying = handle;
}

void StopMusic(int32_t handle) {
  RecordMusic("stop");
  if (!Backend().audio.open || handle < 0 || handle != Backend().audio.musicPlaying) return;
  SDL_LockMutex(Backend().audio.musicLock);
  FadeOutMusic();
  SDL_UnlockMutex(Backend().audio.musicLock);
  Backend().audio.musicPlaying = -1;
}
