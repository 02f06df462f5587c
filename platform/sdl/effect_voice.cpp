#include "platform/sdl/effect_voice.h"

#include <SDL.h>

#include <cstring>

#include "platform/core/ramp.h"

void StartEffect(EffectVoice& voice, const Sound* sound) {
  voice = {};
  if (sound && !sound->samples.empty()) voice.sound = sound;
}

void StopEffect(EffectVoice& voice) {
  if (!voice.sound) return;
  voice.stopping = true;
  voice.stopDone = 0;
}

bool EffectBusy(const EffectVoice& voice) {
  return voice.sound && (!voice.stopping || voice.stopDone < kStopRampFrames);
}

void MixEffect(EffectVoice& voice, uint8_t* stream, int32_t length, int32_t channels, int volume) {
  if (!voice.sound) return;
  const size_t frameSamples = static_cast<size_t>(channels);
  const size_t left = voice.sound->samples.size() - voice.at;
  size_t samples = static_cast<size_t>(length) / sizeof(int16_t);
  samples = (samples < left ? samples : left) / frameSamples * frameSamples;
  const int16_t* from = voice.sound->samples.data() + voice.at;
  bool ended = samples == left || left < frameSamples;
  if (!voice.stopping) {
    SDL_MixAudioFormat(stream, reinterpret_cast<const Uint8*>(from), AUDIO_S16SYS,
                       static_cast<Uint32>(samples * sizeof(int16_t)), volume);
  } else {
    // The ramp works on a copy: the decoded samples are shared by every channel.
    int16_t ramp[1024];
    const size_t block = sizeof ramp / sizeof ramp[0] / frameSamples * frameSamples;
    for (size_t done = 0; done < samples && !ended; done += block) {
      const size_t count = samples - done < block ? samples - done : block;
      std::memcpy(ramp, from + done, count * sizeof(int16_t));
      ended = RampDown(ramp, static_cast<int32_t>(count / frameSamples), channels, voice.stopDone);
      SDL_MixAudioFormat(stream + done * sizeof(int16_t), reinterpret_cast<const Uint8*>(ramp),
                         AUDIO_S16SYS, static_cast<Uint32>(count * sizeof(int16_t)), volume);
    }
  }
  voice.at += samples;
  if (ended) voice = {};
}
