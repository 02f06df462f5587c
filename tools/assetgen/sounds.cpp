#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Exponential glide, which the ear hears as an even sweep in pitch.
double Glide(double from, double to, double t) { return from * std::pow(to / from, t); }

// Renders `seconds` of audio from a per-sample function of (time, progress 0..1).
template <typename F>
Signal Render(double seconds, F&& sample) {
  Signal s(Samples(seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    s[i] = sample(t, static_cast<double>(i) / s.size());
  }
  FadeEdges(s, 0.002);
  return s;
}

// Plays a run of pulse notes back to back, the last one left ringing.
Signal Arpeggio(const std::vector<int>& notes, double step, double ring, double duty) {
  PulseOsc osc(duty);
  const double total = step * (notes.size() - 1) + ring;
  return Render(total, [&](double t, double) {
    const std::size_t index = std::min(notes.size() - 1, static_cast<std::size_t>(t / step));
    const double local = t - step * index;
    const bool last = index + 1 == notes.size();
    const double level = last ? std::exp(-local / (ring * 0.35)) : 1.0 - 0.3 * local / step;
    return osc.Next(NoteFrequency(notes[index])) * level;
  });
}

}  // namespace

Signal JumpSound() {
  PulseOsc osc(0.25);
  return Render(0.16, [&](double, double p) {
    const double f = Glide(330.0, 1040.0, std::min(1.0, p * 1.3));
    return osc.Next(f) * (1.0 - p) * (1.0 - p * 0.3);
  });
}

Signal LandSound() {
  TriangleOsc body;
  ChipNoise grit(0x2a5);
  StateVariableFilter soften;
  return Render(0.14, [&](double t, double p) {
    const double thump = body.Next(Glide(170.0, 50.0, p)) * std::exp(-t / 0.045);
    soften.Next(grit.Next(kSampleRate), 700.0, 0.7);
    const double scuff = soften.lowpass() * std::exp(-t / 0.02);
    return thump + 0.8 * scuff;
  });
}

Signal SlideSound() {
  ChipNoise air(0x1d3);
  StateVariableFilter band;
  return Render(0.30, [&](double, double p) {
    const double level = std::sin(kPi * std::pow(p, 0.6));
    return band.Next(air.Next(kSampleRate), Glide(3600.0, 900.0, p), 2.5) * level;
  });
}

Signal TurboSound() {
  ChipNoise air(0x4b1);
  StateVariableFilter band;
  PulseOsc zap(0.125);
  return Render(0.36, [&](double t, double p) {
    const double whoosh = band.Next(air.Next(kSampleRate), Glide(400.0, 5200.0, p), 3.0);
    const double wobble = 1.0 + 0.04 * std::sin(2.0 * kPi * 28.0 * t);
    const double tone = zap.Next(Glide(180.0, 1500.0, p) * wobble);
    const double level = std::min(1.0, t / 0.03) * (1.0 - p * p);
    return (1.6 * whoosh + 0.35 * tone) * level;
  });
}

Signal PickupSound() { return Arpeggio({84, 88, 91, 96}, 0.048, 0.18, 0.25); }

Signal HitSound() {
  PulseOsc buzz(0.5);
  ChipNoise crunch(0x355);
  return Render(0.38, [&](double t, double p) {
    // A fast wobble in pitch gives the buzz its rasp.
    const double f = Glide(720.0, 80.0, p) * (1.0 + 0.08 * std::sin(2.0 * kPi * 36.0 * t));
    const double tone = buzz.Next(f) * (1.0 - p) * 0.7;
    const double noise = crunch.Next(9000.0) * std::exp(-t / 0.03) * 0.5;
    return tone + noise;
  });
}

Signal CursorSound() {
  PulseOsc osc(0.5);
  return Render(0.05, [&](double t, double) { return osc.Next(1760.0) * std::exp(-t / 0.012); });
}

Signal DecideSound() { return Arpeggio({83, 88}, 0.07, 0.16, 0.25); }

}  // namespace assetgen
