/*
 * Turns decoded samples into figures and pictures by way of one Hann-windowed power spectrum.
 * PowerSpectrum windows a stretch of signal and runs Fft on it. BandPowerWindows sorts the
 * resulting bins into octave bands, which BandPower averages and BandPercentile ranks, while
 * Spectrogram paints one spectrum per column. Sounding and LargestStep skip the spectrum and work
 * on the samples themselves. Nothing is kept between calls.
 */
#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "synth.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWindow = 2048;
constexpr int kHop = 1024;

// Transforms in place, without scaling. The size must be a power of two, because both the
// reordering and the doubling of len rely on it.
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the elements in bit-reversed order, so the butterflies below can work in place. j counts
  // upwards with its bits mirrored, and i < j swaps each pair once instead of swapping it back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wn(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wn *= w;
      }
    }
  }
}

// Power spectrum of one Hann window starting at `at` (zero outside the signal), scaled so a
// full-scale sine sums to 0.5 over its bins.
std::vector<double> PowerSpectrum(const std::vector<double>& mono, long at, int size) {
  std::vector<std::complex<double>> a(size);
  double windowSum = 0;
  for (int i = 0; i < size; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * i / size);
    windowSum += w * w;
    const long k = at + i;
    a[i] = k >= 0 && k < static_cast<long>(mono.size()) ? mono[k] * w : 0.0;
  }
  Fft(a);
  std::vector<double> power(size / 2);
  // Only the lower half of the bins is kept, so the factor 2 adds back the mirrored half. Dividing
  // by windowSum undoes the power the window took away.
  for (int i = 0; i < size / 2; ++i) power[i] = 2.0 * std::norm(a[i]) / (windowSum * size);
  return power;
}

}  // namespace

double BandCentre(int band) { return 62.5 * std::pow(2.0, band); }

std::vector<std::array<double, kBands>> BandPowerWindows(const std::vector<double>& mono,
                                                         long begin, long end) {
  std::vector<std::array<double, kBands>> windows;
  // The max lets a range shorter than a window still yield one, which then reads past `end`. A
  // longer range drops a tail that fills no window: 0 to 5000 gives windows at 0, 1024 and 2048,
  // and samples from 4096 on go unmeasured.
  for (long at = begin; at + kWindow <= std::max(end, begin + kWindow); at += kHop) {
    const std::vector<double> power = PowerSpectrum(mono, at, kWindow);
    std::array<double, kBands> bands{};
    // Bin 0 is the constant offset, and its frequency of 0 has no logarithm.
    for (int bin = 1; bin < kWindow / 2; ++bin) {
      const double f = static_cast<double>(bin) * kSampleRate / kWindow;
      // Rounds to the nearest centre on the log scale, so a band reaches half an octave either
      // way: 1400 Hz gives 4.49 and falls in band 4 (1 kHz), 1500 Hz gives 4.58 and falls in band
      // 5.
      const int band = static_cast<int>(std::floor(std::log2(f / 62.5) + 0.5));
      if (band >= 0 && band < kBands) bands[band] += power[bin];
    }
    windows.push_back(bands);
  }
  return windows;
}

std::array<double, kBands> BandPower(const std::vector<double>& mono, long begin, long end) {
  const auto windows = BandPowerWindows(mono, begin, end);
  std::array<double, kBands> total{};
  for (const auto& w : windows) {
    for (int b = 0; b < kBands; ++b) total[b] += w[b] / static_cast<double>(windows.size());
  }
  return total;
}

// Ranks each band by itself, so the result need not match any single window. With 20 windows and a
// fraction of 0.9 it takes index 18, the second highest level; a fraction of 1 is held to the last
// index, and no windows give zeros.
std::array<double, kBands> BandPercentile(const std::vector<std::array<double, kBands>>& windows,
                                          double fraction) {
  std::array<double, kBands> out{};
  for (int b = 0; b < kBands; ++b) {
    std::vector<double> levels;
    for (const auto& w : windows) levels.push_back(w[b]);
    std::sort(levels.begin(), levels.end());
    if (!levels.empty()) {
      out[b] =
          levels[std::min(levels.size() - 1,
                          static_cast<std::size_t>(fraction * static_cast<double>(levels.size())))];
    }
  }
  return out;
}

// On a tie the lowest band wins, so silence gives band 0.
int MainBand(const std::array<double, kBands>& power) {
  return static_cast<int>(std::max_element(power.begin(), power.end()) - power.begin());
}

// Takes power, not amplitude, hence the factor 10. The lower limit keeps silence finite, at -120
// dB.
double Decibels(double power) { return 10.0 * std::log10(std::max(power, 1e-12)); }

Span Sounding(const std::vector<double>& mono, double rangeDb) {
  std::vector<double> blocks;
  for (std::size_t at = 0; at < mono.size(); at += kHop) {
    double sum = 0;
    const std::size_t end = std::min(mono.size(), at + kHop);
    for (std::size_t i = at; i < end; ++i) sum += mono[i] * mono[i];
    // The last block may be short, so it is divided by its own length.
    blocks.push_back(sum / static_cast<double>(end - at));
  }
  if (blocks.empty()) return {0, 0};
  // A range of 20 dB puts the floor at a hundredth of the loudest block's power. In pure silence
  // the floor is 0, every block passes and the span is the whole signal.
  const double floor =
      *std::max_element(blocks.begin(), blocks.end()) * std::pow(10.0, -rangeDb / 10);
  long first = -1, last = -1;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b] >= floor) {
      if (first < 0) first = static_cast<long>(b);
      last = static_cast<long>(b);
    }
  }
  return {first * kHop, std::min<long>(static_cast<long>(mono.size()), (last + 1) * kHop)};
}

double LargestStep(const std::vector<double>& mono, long begin, long end) {
  double largest = 0;
  // Each step looks back one sample, so sample 0 has none, and a later `begin` counts the step
  // leading into it.
  begin = std::max(begin, 1L);
  end = std::min(end, static_cast<long>(mono.size()));
  for (long i = begin; i < end; ++i) largest = std::max(largest, std::abs(mono[i] - mono[i - 1]));
  return largest;
}

std::vector<double> Channel(const std::int16_t* samples, long frames, int channels, int channel) {
  std::vector<double> out(static_cast<std::size_t>(frames));
  for (long i = 0; i < frames; ++i) out[i] = samples[i * channels + channel] / 32768.0;
  return out;
}

Canvas Spectrogram(const std::vector<double>& mono, int pixelsPerSecond, int height) {
  // Short sounds want sharp timing, long ones sharp pitch.
  const int kSize = pixelsPerSecond >= 200 ? 1024 : 4096;
  // Whole samples per column, so pixelsPerSecond must lie between 1 and kSampleRate or the
  // divisions fail.
  const long hop = kSampleRate / pixelsPerSecond;
  const int width = static_cast<int>(std::max<long>(1, static_cast<long>(mono.size()) / hop));
  Canvas c(width, height);
  for (int x = 0; x < width; ++x) {
    // Centres the window on the middle of the column. Near the ends it reaches outside the signal,
    // where PowerSpectrum reads zeros.
    const std::vector<double> power = PowerSpectrum(mono, x * hop + hop / 2 - kSize / 2, kSize);
    for (int y = 0; y < height; ++y) {
      // Row y covers one slice of the log axis; take the strongest bin in it.
      const double lo = 40.0 * std::pow(500.0, static_cast<double>(height - 1 - y) / height);
      const double hi = 40.0 * std::pow(500.0, static_cast<double>(height - y) / height);
      int from = std::max(1, static_cast<int>(lo * kSize / kSampleRate));
      // Low rows can be narrower than one bin; taking at least one makes neighbouring rows repeat
      // it instead of leaving gaps.
      int to = std::max(from + 1, static_cast<int>(hi * kSize / kSampleRate));
      to = std::min(to, kSize / 2);
      double p = 0;
      for (int bin = from; bin < to; ++bin) p = std::max(p, power[bin]);
      // Maps -80 dB to 0 and -10 dB to 1, so -45 dB lands on the middle colour.
      const double t = std::clamp((Decibels(p) + 80.0) / 70.0, 0.0, 1.0);
      // Dark blue through red to pale yellow, so quiet detail still shows.
      const Rgb dark{8, 8, 32}, mid{200, 40, 70}, bright{255, 240, 170};
      c.Set(x, y, t < 0.5 ? Mix(dark, mid, t * 2) : Mix(mid, bright, t * 2 - 1));
    }
  }
  return c;
}

}  // namespace assetgen
