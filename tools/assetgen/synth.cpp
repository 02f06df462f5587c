#include "synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Polynomial correction around a discontinuity of a naive saw/pulse (t and dt in cycles).
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

double NoteFrequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }

double PulseOsc::Next(double frequency) {
  const double dt = frequency / kSampleRate;
  double value = phase_ < duty_ ? 1.0 : -1.0;
  value += PolyBlep(phase_, dt);
  double falling = phase_ - duty_;
  if (falling < 0.0) falling += 1.0;
  value -= PolyBlep(falling, dt);
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= 1.0;
  // Remove the pulse's DC offset so narrow duties don't push the mix off centre.
  return value - (2.0 * duty_ - 1.0);
}

double TriangleOsc::Next(double frequency) {
  const double value = phase_ < 0.5 ? 4.0 * phase_ - 1.0 : 3.0 - 4.0 * phase_;
  phase_ += frequency / kSampleRate;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return value;
}

double ChipNoise::Next(double clock) {
  phase_ += clock / kSampleRate;
  while (phase_ >= 1.0) {
    phase_ -= 1.0;
    const std::uint16_t bit = ((lfsr_ >> 0) ^ (lfsr_ >> 1)) & 1u;
    lfsr_ = static_cast<std::uint16_t>((lfsr_ >> 1) | (bit << 14));
    value_ = (lfsr_ & 1u) ? 1.0 : -1.0;
  }
  return value_;
}

double StateVariableFilter::Next(double input, double cutoff, double q) {
  const double f = 2.0 * std::sin(kPi * std::min(cutoff, kSampleRate / 6.0) / kSampleRate);
  const double damping = 1.0 / q;
  low_ += f * band_;
  const double high = input - low_ - damping * band_;
  band_ += f * high;
  return band_;
}

double Envelope::Level(double t, double gate) const {
  auto held = [this](double at) {
    if (at < attack) return at / attack;
    const double d = at - attack;
    if (d < decay) return 1.0 - (1.0 - sustain) * (d / decay);
    return sustain;
  };
  if (t < 0.0) return 0.0;
  if (t < gate) return held(t);
  const double r = t - gate;
  if (r >= release) return 0.0;
  const double x = 1.0 - r / release;
  return held(gate) * x * x;
}

std::vector<std::int16_t> ToPcm16(const Signal& signal, double peak) {
  double loudest = 0.0;
  for (double s : signal) loudest = std::max(loudest, std::abs(s));
  const double gain = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
  std::vector<std::int16_t> out(signal.size());
  std::transform(signal.begin(), signal.end(), out.begin(), [gain](double s) {
    return static_cast<std::int16_t>(std::clamp(std::lround(s * gain), -32767L, 32767L));
  });
  return out;
}

void FadeEdges(Signal& signal, double seconds) {
  const std::size_t n = std::min<std::size_t>(Samples(seconds), signal.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const double g = static_cast<double>(i) / n;
    signal[i] *= g;
    signal[signal.size() - 1 - i] *= g;
  }
}

}  // namespace assetgen
