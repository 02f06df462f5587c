// Small chip-style synthesiser: oscillators, envelopes, noise and filters, all deterministic.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

inline constexpr int kSampleRate = 44100;

using Signal = std::vector<double>;

double NoteFrequency(int midiNote);
int Samples(double seconds);

// Band-limited pulse (PolyBLEP) so high notes stay clean after MP3 coding.
class PulseOsc {
 public:
  explicit PulseOsc(double duty) : duty_(duty) {}
  double Next(double frequency);

 private:
  double duty_;
  double phase_ = 0.0;
};

class TriangleOsc {
 public:
  double Next(double frequency);

 private:
  double phase_ = 0.0;
};

// 15-bit LFSR noise held for a whole period, like the noise channel of old sound chips;
// a higher clock gives a brighter hiss.
class ChipNoise {
 public:
  explicit ChipNoise(std::uint16_t seed = 1) : lfsr_(seed) {}
  double Next(double clock);

 private:
  std::uint16_t lfsr_;
  double phase_ = 1.0;
  double value_ = 1.0;
};

// State-variable filter; Next() returns the band-pass output, lowpass() the low-pass one.
class StateVariableFilter {
 public:
  double Next(double input, double cutoff, double q);
  double lowpass() const { return low_; }

 private:
  double low_ = 0.0;
  double band_ = 0.0;
};

// Attack/decay/sustain over a gate, then an exponential-ish release to silence.
struct Envelope {
  double attack = 0.002;
  double decay = 0.05;
  double sustain = 1.0;
  double release = 0.02;
  double Level(double t, double gate) const;
  double Length(double gate) const { return gate + release; }
};

// Scales so the loudest sample reaches peak, and converts to 16-bit.
std::vector<std::int16_t> ToPcm16(const Signal& signal, double peak);

// Short linear ramps at both ends so a sound never starts or stops with a click.
void FadeEdges(Signal& signal, double seconds);

}  // namespace assetgen
