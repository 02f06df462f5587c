// Measurements on decoded sound, shared by the asset tests and mipo-soundcheck: levels in
// octave bands, the largest step between samples, and spectrogram pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

// Octave bands centred on 62.5 Hz .. 16 kHz.
inline constexpr int kBands = 9;
double BandCentre(int band);

// Mean power per octave band over the frames [begin, end) of a mono signal (full scale 1.0),
// measured on 2048-sample Hann windows with a hop of 1024.
std::array<double, kBands> BandPower(const std::vector<double>& mono, long begin, long end);
// The same per window, and the level each band stays under for `fraction` of the windows: the
// music's loud moments, not its average.
std::vector<std::array<double, kBands>> BandPowerWindows(const std::vector<double>& mono,
                                                         long begin, long end);
std::array<double, kBands> BandPercentile(const std::vector<std::array<double, kBands>>& windows,
                                          double fraction);
// The band holding most of the power.
int MainBand(const std::array<double, kBands>& power);
double Decibels(double power);

// Where a sound is clearly sounding: from its first to its last 1024-frame block within
// `rangeDb` of its loudest block.
struct Span {
  long begin, end;
};
Span Sounding(const std::vector<double>& mono, double rangeDb);

// Largest absolute difference between neighbouring samples in [begin, end).
double LargestStep(const std::vector<double>& mono, long begin, long end);

// Interleaved 16-bit samples to one channel at full scale 1.0.
std::vector<double> Channel(const std::int16_t* samples, long frames, int channels, int channel);

// A spectrogram: time left to right (`pixelsPerSecond`), frequency up on a log axis from 40 Hz
// to 20 kHz, brightness by level from -80 to -10 dB.
Canvas Spectrogram(const std::vector<double>& mono, int pixelsPerSecond, int height);

}  // namespace assetgen
