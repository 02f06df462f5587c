#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Exponential glide, which the ear hears as an even sweep in pitch.
double Glide(double from, double to, double t) { return from * std::pow(to / from, t); }

// Soft saturation: rounds a sound's peaks off so its body plays louder at the same peak, which
// is what lets a short effect stand out over the music without clipping beside it.
void Drive(Signal& s, double amount) {
  double loudest = 0.0;
  for (double v : s) loudest = std::max(loudest, std::abs(v));
  if (loudest == 0.0) return;
  for (double& v : s) v = std::tanh(amount * v / loudest) / std::tanh(amount);
}

// Renders `seconds` of audio from a per-sample function of (time, progress 0..1).
template <typename F>
Signal Render(double seconds, double drive, F&& sample) {
  Signal s(Samples(seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    s[i] = sample(t, static_cast<double>(i) / s.size());
  }
  Drive(s, drive);
  // Saturation makes edges the MP3 coder would round into overshoot; soften them first.
  // And saturating a lopsided wave (a narrow pulse) shifts it off centre; take that out too.
  const double a = std::exp(-2.0 * kPi * 10000.0 / kSampleRate);
  const double block = std::exp(-2.0 * kPi * 30.0 / kSampleRate);
  double first = 0.0, second = 0.0, lastIn = 0.0, lastOut = 0.0;
  for (double& v : s) {
    first += (1.0 - a) * (v - first);
    second += (1.0 - a) * (first - second);
    lastOut = second - lastIn + block * lastOut;
    lastIn = second;
    v = lastOut;
  }
  FadeEdges(s, 0.002);
  // Every effect fades out and ends on a little silence, long enough for the MP3 coder's
  // ringing to die away before the file does: no tick where it ends.
  const std::size_t fade = std::min<std::size_t>(Samples(0.012), s.size() / 2);
  for (std::size_t i = 0; i < fade; ++i) {
    s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fade);
  }
  s.resize(s.size() + Samples(0.008), 0.0);
  return s;
}

// Plays a run of pulse notes back to back, the last one left ringing.
Signal Arpeggio(const std::vector<int>& notes, double step, double ring, double duty) {
  PulseOsc osc(duty);
  const double total = step * (notes.size() - 1) + ring;
  return Render(total, 1.5, [&](double t, double) {
    const std::size_t index = std::min(notes.size() - 1, static_cast<std::size_t>(t / step));
    const double local = t - step * index;
    const bool last = index + 1 == notes.size();
    const double level = last ? std::exp(-local / (ring * 0.35)) : 1.0 - 0.3 * local / step;
    return osc.Next(NoteFrequency(notes[index])) * level;
  });
}

// Full for most of a sound, then a quick fall: loud while it lasts, and still short.
double Hold(double t, double p, double attack, double fallFrom) {
  const double rise = std::min(1.0, t / attack);
  return p < fallFrom ? rise : rise * (1.0 - p) / (1.0 - fallFrom);
}

}  // namespace

// Effects sit where the music is thin: the tune's bass and lead fill the octaves up to 2 kHz,
// so the noisy effects are pitched above it and the tonal ones sweep through it.
Signal JumpSound() {
  PulseOsc osc(0.25);
  return Render(0.16, 2.0, [&](double t, double p) {
    const double f = Glide(392.0, 1568.0, std::min(1.0, p * 1.25));
    return osc.Next(f) * Hold(t, p, 0.004, 0.55);
  });
}

Signal LandSound() {
  PulseOsc body(0.5);
  ChipNoise grit(0x2a5);
  StateVariableFilter tick;
  return Render(0.12, 3.5, [&](double t, double p) {
    const double tup = body.Next(Glide(620.0, 220.0, p)) * std::exp(-t / 0.08);
    const double click = tick.Next(grit.Next(kSampleRate), 3200.0, 1.2) * std::exp(-t / 0.012);
    return tup + 1.6 * click;
  });
}

Signal SlideSound() {
  ChipNoise air(0x1d3);
  StateVariableFilter band;
  return Render(0.30, 1.5, [&](double t, double p) {
    return band.Next(air.Next(kSampleRate), Glide(6400.0, 2400.0, p), 1.3) * Hold(t, p, 0.01, 0.7);
  });
}

Signal TurboSound() {
  ChipNoise air(0x4b1);
  StateVariableFilter band;
  PulseOsc zap(0.125);
  return Render(0.36, 1.5, [&](double t, double p) {
    const double whoosh = band.Next(air.Next(kSampleRate), Glide(1500.0, 8000.0, p), 1.6);
    const double wobble = 1.0 + 0.04 * std::sin(2.0 * kPi * 28.0 * t);
    const double tone = zap.Next(Glide(300.0, 2400.0, p) * wobble);
    return (1.6 * whoosh + 0.45 * tone) * Hold(t, p, 0.02, 0.75);
  });
}

Signal PickupSound() { return Arpeggio({84, 88, 91, 96}, 0.048, 0.18, 0.25); }

Signal HitSound() {
  PulseOsc buzz(0.5);
  ChipNoise crunch(0x355);
  return Render(0.38, 2.0, [&](double t, double p) {
    // A fast wobble in pitch gives the buzz its rasp.
    const double f = Glide(720.0, 80.0, p) * (1.0 + 0.08 * std::sin(2.0 * kPi * 36.0 * t));
    const double tone = buzz.Next(f) * (1.0 - p) * 0.7;
    const double noise = crunch.Next(9000.0) * std::exp(-t / 0.03) * 0.5;
    return tone + noise;
  });
}

Signal CursorSound() {
  PulseOsc osc(0.5);
  return Render(0.05, 1.5,
                [&](double t, double) { return osc.Next(1760.0) * std::exp(-t / 0.012); });
}

Signal DecideSound() { return Arpeggio({83, 88}, 0.07, 0.16, 0.25); }

}  // namespace assetgen
