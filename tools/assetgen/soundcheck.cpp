// mipo-soundcheck: listens to deta/'s sounds the way a player hears them.
//
//   mipo-soundcheck capture FILE     plays a fixed sequence through the game's own kit with
//                                    SDL's disk driver, which writes the mix to FILE (raw S16
//                                    stereo, 44100 Hz), in real time
//   mipo-soundcheck report FILE      loudness, peaks and stop steps of such a capture
//   mipo-soundcheck spectrograms DIR one PNG per effect and one of the music
//
// Run from the repository root, like the game.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "game/manifest.h"
#include "platform/host.h"
#include "platform/sdl/asset_file.h"
#include "synth.h"

namespace {

using namespace assetgen;

constexpr double kEffectGap = 0.7;  // seconds between effects; every effect is shorter
constexpr double kMusicAlone = 12.0;
constexpr Sfx kStopped[] = {Sfx::Hit, Sfx::Turbo, Sfx::Slide, Sfx::Pickup};
constexpr int kStops = 4;

std::string Deta(const char* name) { return std::string(kDataFolder) + "/" + name; }

void Wait(double seconds) { SDL_Delay(static_cast<Uint32>(seconds * 1000)); }

int Capture(const char* file) {
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", file, 1);
  HostConfig config = HeadlessConfig(1, false);
  config.audio = true;
  ConfigureHost(config);
  if (!InitKit("mipo-soundcheck")) return 1;
  std::vector<std::string> paths;
  std::vector<const char*> files;
  for (const char* name : kSfxFiles) paths.push_back(Deta(name));
  for (const std::string& p : paths) files.push_back(p.c_str());
  SetEffectFiles(files.data(), kSfxCount);
  const int32_t music = LoadMusic(Deta(kMusicFile).c_str(), kMusicLoopMs);
  Wait(0.5);
  // 1: each effect alone.
  for (int32_t i = 0; i < kSfxCount; ++i) {
    PlayEffect(i);
    Wait(kEffectGap);
  }
  // 2: effects stopped at their loudest by a request for one that plays nothing.
  for (Sfx sfx : kStopped) {
    PlayEffect(static_cast<int32_t>(sfx));
    Wait(0.1);
    PlayEffect(-1);
    Wait(kEffectGap);
  }
  // 3: a run's start (music and jump together), music alone, each effect over the music.
  StartMusic(music);
  PlayEffect(static_cast<int32_t>(Sfx::Jump));
  Wait(kMusicAlone);
  for (int32_t i = 0; i < kSfxCount; ++i) {
    PlayEffect(i);
    Wait(kEffectGap);
  }
  StopMusic(music);
  Wait(kEffectGap);
  // 4: two more stops at other places in the tune.
  StartMusic(music);
  Wait(1.3);
  StopMusic(music);
  Wait(kEffectGap);
  StartMusic(music);
  Wait(2.15);
  StopMusic(music);
  Wait(kEffectGap);
  EndKit();
  return 0;
}

// Runs of sound separated by at least 0.2 s of silence.
std::vector<Span> Segments(const std::vector<double>& left, const std::vector<double>& right) {
  std::vector<Span> out;
  const long gap = kSampleRate / 5;
  long start = -1, lastLoud = -1;
  for (long i = 0; i < static_cast<long>(left.size()); ++i) {
    const bool loud = std::abs(left[i]) > 1e-4 || std::abs(right[i]) > 1e-4;
    if (loud) {
      if (start < 0) start = i;
      lastLoud = i;
    } else if (start >= 0 && i - lastLoud > gap) {
      out.push_back({start, lastLoud + 1});
      start = -1;
    }
  }
  if (start >= 0) out.push_back({start, lastLoud + 1});
  return out;
}

std::vector<double> Slice(const std::vector<double>& s, Span span) {
  return {s.begin() + span.begin, s.begin() + span.end};
}

int Report(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long frames = static_cast<long>(bytes.size() / 4);
  const auto* pcm = reinterpret_cast<const std::int16_t*>(bytes.data());
  const std::vector<double> left = Channel(pcm, frames, 2, 0);
  const std::vector<double> right = Channel(pcm, frames, 2, 1);
  int peak = 0;
  long clipped = 0;
  for (long i = 0; i < frames * 2; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    clipped += pcm[i] == 32767 || pcm[i] == -32768;
  }
  std::printf("capture: %.1f s, peak %.2f dBFS, %ld clipped samples\n",
              static_cast<double>(frames) / kSampleRate, Decibels(peak * peak / 32768.0 / 32768.0),
              clipped);
  const std::vector<Span> segments = Segments(left, right);
  const std::size_t expected = kSfxCount + kStops + 3;
  if (segments.size() != expected) {
    std::printf("expected %zu stretches of sound, found %zu\n", expected, segments.size());
    return 1;
  }
  // The music alone: from half a second after the run's start to the first effect over it.
  const Span run = segments[kSfxCount + kStops];
  const Span musicAlone{run.begin + kSampleRate / 2,
                        run.begin + static_cast<long>(kMusicAlone * kSampleRate) - kSampleRate / 4};
  const auto musicWindows = BandPowerWindows(left, musicAlone.begin, musicAlone.end);
  const auto musicMean = BandPower(left, musicAlone.begin, musicAlone.end);
  const auto music = BandPercentile(musicWindows, 0.9);
  const double musicStep = std::max(LargestStep(left, musicAlone.begin, musicAlone.end),
                                    LargestStep(right, musicAlone.begin, musicAlone.end));
  double runStartPeak = 0;
  for (long i = run.begin; i < run.begin + kSampleRate / 2; ++i) {
    runStartPeak = std::max({runStartPeak, std::abs(left[i]), std::abs(right[i])});
  }
  std::printf("run start (music + jump): peak %.2f dBFS\n", Decibels(runStartPeak * runStartPeak));
  std::printf("music alone, 90th percentile per octave band:");
  for (int b = 0; b < kBands; ++b) std::printf(" %.0f:%.1f", BandCentre(b), Decibels(music[b]));
  std::printf("\n");
  std::printf(
      "level in the effect's main octave band: effect alone (mean while sounding) over\n"
      "the music alone (90th percentile of 46 ms windows, and mean)\n");
  std::printf("%-18s %6s %8s %8s %8s %8s %8s\n", "effect", "len s", "band Hz", "effect", "music90",
              "over dB", "overmean");
  for (int i = 0; i < kSfxCount; ++i) {
    const std::vector<double> alone = Slice(left, segments[i]);
    const Span sounding = Sounding(alone, 20.0);
    const auto power = BandPower(alone, sounding.begin, sounding.end);
    const int band = MainBand(power);
    std::printf("%-18s %6.3f %8.0f %8.1f %8.1f %8.1f %8.1f\n", kSfxFiles[i],
                static_cast<double>(segments[i].end - segments[i].begin) / kSampleRate,
                BandCentre(band), Decibels(power[band]), Decibels(music[band]),
                Decibels(power[band]) - Decibels(music[band]),
                Decibels(power[band]) - Decibels(musicMean[band]));
  }
  // A stop's step: the largest between neighbouring samples over its last 2 ms and into the
  // silence after it.
  std::printf("largest step of the music itself: %.4f\n", musicStep);
  auto stopStep = [&](Span s) {
    const long from = s.end - kSampleRate / 500;
    return std::max(LargestStep(left, from, s.end + 1), LargestStep(right, from, s.end + 1));
  };
  auto lastSample = [&](Span s) {
    return std::max(std::abs(left[s.end - 1]), std::abs(right[s.end - 1]));
  };
  for (int i = 0; i < kStops; ++i) {
    const double step = stopStep(segments[kSfxCount + i]);
    std::printf("effect stop (%s): step %.4f (%s), last sample %.4f\n", SfxFile(kStopped[i]), step,
                step <= musicStep ? "ok" : "click", lastSample(segments[kSfxCount + i]));
  }
  for (std::size_t i = kSfxCount + kStops; i < expected; ++i) {
    const double step = stopStep(segments[i]);
    std::printf("music stop %zu: step %.4f (%s), last sample %.4f\n", i - kSfxCount - kStops + 1,
                step, step <= musicStep ? "ok" : "click", lastSample(segments[i]));
  }
  return 0;
}

std::vector<double> DecodeMono(const std::string& path) {
  Sound sound;
  bool tooLong = false;
  if (!LoadCheckedSound(path.c_str(), kMaxMusicMilliseconds, 44100, 2, sound, tooLong)) return {};
  return Channel(sound.samples.data(), static_cast<long>(sound.samples.size() / 2), 2, 0);
}

int Spectrograms(const std::string& dir) {
  int failed = 0;
  for (const char* name : kSfxFiles) {
    const std::vector<double> mono = DecodeMono(Deta(name));
    failed += !SavePng(Spectrogram(mono, 1000, 256), dir + "/" + name + ".png");
  }
  failed +=
      !SavePng(Spectrogram(DecodeMono(Deta(kMusicFile)), 20, 256), dir + "/" + kMusicFile + ".png");
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode == "capture") return Capture(argv[2]);
  if (mode == "report") return Report(argv[2]);
  if (mode == "spectrograms") return Spectrograms(argv[2]);
  std::fprintf(stderr, "usage: mipo-soundcheck capture FILE | report FILE | spectrograms DIR\n");
  return 2;
}
