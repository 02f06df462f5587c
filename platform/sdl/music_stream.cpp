#include "platform/sdl/music_stream.h"

#include <mpg123.h>

#include <cstring>

void LoadTune(const char* file, int64_t maxMs, int32_t rate, int32_t channels, MusicTune& tune,
              bool& tooLong) {
  tooLong = false;
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(file, bytes)) return;
  const SoundHeader header = ReadSoundHeader(bytes.data(), bytes.size());
  if (header.type == SoundType::Unknown) return;
  if (header.milliseconds > maxMs) {
    tooLong = true;
  } else if (header.type == SoundType::Mp3) {
    tune.mp3 = std::move(bytes);  // 12 kB a second where its samples would take 176
  } else {
    DecodeCheckedSound(bytes, maxMs, rate, channels, tune.pcm, tooLong);
  }
}

void FreeTune(MusicTune& tune) {
  tune.pcm = {};
  tune.mp3 = {};
}

bool TunePlays(const MusicTune& tune) { return !tune.pcm.samples.empty() || !tune.mp3.empty(); }

bool OpenVoice(MusicVoice& voice, int32_t rate, int32_t channels) {
  voice = {};
  voice.cueFrame = -1;
  if (channels < 1 || channels > 2) return false;  // the decoder gives mono or stereo only
  mpg123_init();
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  if (!decoder) return false;
  // Gapless: the encoder's padding at either end is left out, so the loop joins on the sample.
  if (mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0) != MPG123_OK ||
      mpg123_format_none(decoder) != MPG123_OK ||
      mpg123_format(decoder, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_replace_reader_handle(decoder, ReadMemory, SeekMemory, nullptr) != MPG123_OK) {
    mpg123_delete(decoder);
    return false;
  }
  voice.decoder = decoder;
  return true;
}

void CloseVoice(MusicVoice& voice) {
  if (voice.decoder) {
    mpg123_close(voice.decoder);
    mpg123_delete(voice.decoder);
  }
  voice = {};
}

void RebindVoice(MusicVoice& voice) {
  if (voice.tune && voice.tune->pcm.samples.empty() && voice.cueFrame < 0)
    voice.cueFrame = voice.frame;
}

void CueVoice(MusicVoice& voice, const MusicTune& tune, int64_t frame, int32_t rate,
              int32_t frameBytes) {
  voice.tune = &tune;
  voice.frame = frame;
  voice.cueFrame = -1;
  if (!tune.pcm.samples.empty()) {
    const auto bytes = static_cast<uint32_t>(tune.pcm.samples.size() * sizeof(int16_t));
    voice.pcm.data = reinterpret_cast<const uint8_t*>(tune.pcm.samples.data());
    voice.pcm.length = bytes - bytes % static_cast<uint32_t>(frameBytes);
    voice.pcm.loopStart = LoopStartBytes(tune.loopMs, rate, frameBytes, voice.pcm.length);
    voice.pcm.position = static_cast<uint32_t>(frame * frameBytes);
    return;
  }
  voice.loopFrame = static_cast<int64_t>(tune.loopMs) * rate / 1000;
  voice.cueFrame = frame;
}

namespace {

// Opens the decoder on the voice's tune at its cue. False when it cannot.
bool Cue(MusicVoice& voice) {
  const int64_t frame = voice.cueFrame;
  voice.cueFrame = -1;
  if (!voice.decoder) return false;
  mpg123_close(voice.decoder);
  voice.file = {voice.tune->mp3.data(), voice.tune->mp3.size(), 0};
  if (mpg123_open_handle(voice.decoder, &voice.file) != MPG123_OK) return false;
  const off_t length = mpg123_length(voice.decoder);
  // A loop point past the end would never be reached: loop it all.
  if (voice.loopFrame < 0 || (length > 0 && voice.loopFrame >= length)) voice.loopFrame = 0;
  return frame == 0 || mpg123_seek(voice.decoder, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

}  // namespace

void FillVoice(MusicVoice& voice, uint8_t* out, uint32_t count, int32_t frameBytes) {
  if (voice.tune && !voice.tune->pcm.samples.empty()) {
    FillLooped(voice.pcm, out, count);
    voice.frame = voice.pcm.position / frameBytes;
    return;
  }
  if (voice.tune && voice.cueFrame >= 0 && !Cue(voice)) voice.tune = nullptr;
  // A pass that ends with nothing played would wrap forever.
  bool playedSinceWrap = true;
  int32_t idle = 0;
  while (voice.tune && count > 0) {
    size_t done = 0;
    const int result = mpg123_read(voice.decoder, out, count, &done);
    done -= done % static_cast<size_t>(frameBytes);
    out += done;
    count -= static_cast<uint32_t>(done);
    voice.frame += static_cast<int64_t>(done) / frameBytes;
    playedSinceWrap = playedSinceWrap || done > 0;
    if ((result == MPG123_OK || result == MPG123_NEW_FORMAT) && (done > 0 || ++idle < 4)) {
      continue;
    }
    if (result != MPG123_DONE || !playedSinceWrap ||
        mpg123_seek(voice.decoder, static_cast<off_t>(voice.loopFrame), SEEK_SET) < 0) {
      voice.tune = nullptr;  // damaged past where it was checked: silence from here
      break;
    }
    voice.frame = voice.loopFrame;
    playedSinceWrap = false;
  }
  std::memset(out, 0, count);
}

int32_t FillEnding(MusicVoice& voice, uint8_t* out, uint32_t count, int32_t frameBytes,
                   int32_t left, int32_t fadeFrames) {
  FillVoice(voice, out, count, frameBytes);
  auto* samples = reinterpret_cast<int16_t*>(out);
  const int32_t channels = frameBytes / static_cast<int32_t>(sizeof(int16_t));
  const int32_t frames = static_cast<int32_t>(count) / frameBytes;
  for (int32_t f = 0; f < frames; ++f) {
    const int32_t ahead = left - f;
    if (ahead >= fadeFrames) continue;
    for (int32_t c = 0; c < channels; ++c) {
      int16_t& sample = samples[f * channels + c];
      sample = ahead <= 0 ? 0 : static_cast<int16_t>(sample * ahead / fadeFrames);
    }
  }
  return left - frames;
}
