#include "music.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

namespace {

static_assert(kMusicIntroFrames % 2 == 0);

// clang-format off
// One bar per line. A token is pitch:length, length in sixteenths; pitches are a letter,
// an optional '#', and an octave (c4 is middle C); '+' stacks a chord; 'r' rests.
// Three sections: a bright theme in C (bars 1-16), a darker half-time verse in A minor on a
// hollow square lead (17-32), and a climbing bridge (33-40) that turns back to the theme.
constexpr std::string_view kLead[kMusicBars] = {
    "c5:3 e5:1 g5:2 e5:2 c6:4 b5:2 g5:2",       // C
    "a5:3 g5:1 e5:2 c5:2 e5:4 r:2 g4:1 b4:1",   // Am
    "c5:2 a4:2 c5:2 f5:2 a5:3 g5:1 f5:2 e5:2",  // F
    "d5:3 e5:1 f5:2 g5:2 d5:6 g4:1 b4:1",       // G
    "c5:3 e5:1 g5:2 e5:2 c6:4 d6:2 e6:2",       // C
    "c6:3 b5:1 a5:2 e5:2 a5:4 r:2 a5:1 b5:1",   // Am
    "c6:2 a5:2 f5:2 a5:2 b5:2 g5:2 d5:2 f5:2",  // F G
    "e5:2 g5:2 c6:6 r:2 e5:1 f5:1 g5:2",        // C
    "a5:4 g5:2 f5:2 a5:4 c6:4",                 // F
    "b5:3 a5:1 g5:2 d5:2 g5:4 r:2 e5:1 f5:1",   // G
    "g5:4 e5:2 g5:2 b5:4 g5:4",                 // Em
    "a5:3 g5:1 e5:2 c5:2 a4:4 r:2 c5:1 d5:1",   // Am
    "f5:2 a5:2 c6:2 a5:2 f5:2 a5:2 c6:4",       // F
    "d6:2 b5:2 g5:2 b5:2 d6:4 b5:2 g5:2",       // G
    "e6:3 d6:1 c6:2 a5:2 c6:2 e6:2 d6:4",       // Am
    "b5:2 g5:2 d5:2 g5:2 e5:4 r:4",             // G, handing over to the verse
    "a4:6 c5:2 e5:4 d5:2 c5:2",                 // Am
    "c5:6 a4:2 f4:4 r:4",                       // F
    "e5:6 g5:2 e5:4 d5:2 c5:2",                 // C
    "d5:8 b4:4 r:4",                            // G
    "a4:4 b4:2 c5:2 e5:4 a5:4",                 // Am
    "g5:4 f5:2 e5:2 c5:4 a4:4",                 // F
    "b4:4 d5:2 g5:2 f5:4 d5:4",                 // G
    "e5:8 g#4:4 b4:4",                          // E
    "f5:6 e5:2 d5:4 a4:4",                      // Dm
    "e5:6 d5:2 c5:4 a4:4",                      // Am
    "c5:4 d5:2 e5:2 f5:4 a5:4",                 // F
    "g5:8 r:4 d5:2 e5:2",                       // G
    "a5:6 g5:2 e5:4 c5:4",                      // Am
    "f5:6 e5:2 c5:4 a4:4",                      // F
    "b4:4 d5:4 g5:4 b5:4",                      // G
    "g#5:8 e5:4 r:4",                           // E
    "a5:2 c6:2 a5:2 f5:2 a5:2 c6:2 f6:4",       // F
    "g5:2 b5:2 d6:2 b5:2 g5:2 b5:2 d6:4",       // G
    "e5:2 g5:2 b5:2 g5:2 e6:4 d6:2 b5:2",       // Em
    "c6:4 b5:2 a5:2 e5:4 a5:4",                 // Am
    "d5:2 f5:2 a5:2 d6:2 c6:2 a5:2 f5:2 a5:2",  // Dm
    "b5:4 a5:2 g5:2 d5:4 g5:4",                 // G
    "a5:3 g5:1 f5:2 a5:2 c6:4 a5:4",            // F
    "b5:2 g5:2 d5:2 g5:2 f5:4 r:2 g4:1 b4:1",   // G, and the pick-up into bar 1
};

constexpr std::string_view kBass[kMusicBars] = {
    "c3:2 c4:2 c3:2 c4:2 c3:2 c4:2 g2:2 b2:2",  // C
    "a2:2 a3:2 a2:2 a3:2 a2:2 a3:2 e3:2 a3:2",  // Am
    "f2:2 f3:2 f2:2 f3:2 f2:2 f3:2 c3:2 f3:2",  // F
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 d3:2 b2:2",  // G
    "c3:2 c4:2 c3:2 c4:2 c3:2 c4:2 g2:2 b2:2",  // C
    "a2:2 a3:2 a2:2 a3:2 a2:2 a3:2 e3:2 a3:2",  // Am
    "f2:2 f3:2 f2:2 f3:2 g2:2 g3:2 g2:2 g3:2",  // F G
    "c3:2 c4:2 c3:2 c4:2 c3:2 g3:2 e3:2 c3:2",  // C
    "f2:2 f3:2 f2:2 f3:2 f2:2 f3:2 a2:2 c3:2",  // F
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 b2:2 d3:2",  // G
    "e2:2 e3:2 e2:2 e3:2 e2:2 e3:2 g2:2 b2:2",  // Em
    "a2:2 a3:2 a2:2 a3:2 a2:2 a3:2 g2:2 e2:2",  // Am
    "f2:2 f3:2 f2:2 f3:2 f2:2 f3:2 c3:2 f3:2",  // F
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 d3:2 g3:2",  // G
    "a2:2 a3:2 a2:2 a3:2 a2:2 a3:2 e3:2 a3:2",  // Am
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 f3:2 d3:2",  // G
    "a2:4 a2:2 e3:2 a2:4 e3:2 a2:2",            // Am
    "f2:4 f2:2 c3:2 f2:4 c3:2 f2:2",            // F
    "c3:4 c3:2 g3:2 c3:4 g3:2 c3:2",            // C
    "g2:4 g2:2 d3:2 g2:4 d3:2 g2:2",            // G
    "a2:4 a2:2 e3:2 a2:4 e3:2 a2:2",            // Am
    "f2:4 f2:2 c3:2 f2:4 c3:2 f2:2",            // F
    "g2:4 g2:2 d3:2 g2:4 d3:2 g2:2",            // G
    "e2:4 e2:2 b2:2 e2:4 b2:2 g#2:2",           // E
    "d3:4 d3:2 a3:2 d3:4 a3:2 d3:2",            // Dm
    "a2:4 a2:2 e3:2 a2:4 e3:2 a2:2",            // Am
    "f2:4 f2:2 c3:2 f2:4 c3:2 f2:2",            // F
    "g2:4 g2:2 d3:2 g2:4 d3:2 g2:2",            // G
    "a2:4 a2:2 e3:2 a2:4 e3:2 a2:2",            // Am
    "f2:4 f2:2 c3:2 f2:4 c3:2 f2:2",            // F
    "g2:4 g2:2 d3:2 g2:4 d3:2 g2:2",            // G
    "e2:4 e2:2 b2:2 e2:2 g#2:2 b2:2 e3:2",      // E
    "f2:2 f3:2 f2:2 f3:2 f2:2 f3:2 c3:2 f3:2",  // F
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 d3:2 g3:2",  // G
    "e2:2 e3:2 e2:2 e3:2 e2:2 e3:2 b2:2 e3:2",  // Em
    "a2:2 a3:2 a2:2 a3:2 a2:2 a3:2 e3:2 a3:2",  // Am
    "d3:2 d4:2 d3:2 d4:2 d3:2 d4:2 a2:2 d3:2",  // Dm
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 d3:2 b2:2",  // G
    "f2:2 f3:2 f2:2 f3:2 f2:2 f3:2 c3:2 f3:2",  // F
    "g2:2 g3:2 g2:2 g3:2 g2:2 g3:2 f3:2 d3:2",  // G
};

// Held chords, sounded as a fast arpeggio; they come in from the second phrase.
constexpr std::string_view kChords[kMusicBars] = {
    "r:16",
    "r:16",
    "r:16",
    "r:16",
    "c5+e5+g5:16",
    "a4+c5+e5:16",
    "f4+a4+c5:8 g4+b4+d5:8",
    "c5+e5+g5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:16",
    "e4+g4+b4:16",
    "a4+c5+e5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:16",
    "a4+c5+e5:16",
    "g4+b4+d5:16",
    "r:16",
    "r:16",
    "r:16",
    "r:16",
    "a4+c5+e5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:16",
    "g#4+b4+e5:16",
    "f4+a4+d5:16",
    "a4+c5+e5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:16",
    "a4+c5+e5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:16",
    "g#4+b4+e5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:16",
    "e4+g4+b4:16",
    "a4+c5+e5:16",
    "d4+f4+a4:16",
    "g4+b4+d5:16",
    "f4+a4+c5:16",
    "g4+b4+d5:12 r:4",
};

// One character per sixteenth: k kick, s snare, h closed hat, o open hat.
constexpr std::string_view kGroove = "k.h.s.h.k.h.s.hh";
constexpr std::string_view kGrooveKick = "k.h.s.hkk.h.s.h.";
constexpr std::string_view kDrive = "k.hhs.hhk.hhs.hh";
constexpr std::string_view kFill = "k.h.s.h.k.s.ssss";
constexpr std::string_view kTurnaround = "k.h.s.h.k.ssk.so";
constexpr std::string_view kEnding = "k.h.s.h.k.h.s.ss";
// The verse in half time: the snare on the third beat only.
constexpr std::string_view kHalf = "k...h...s...h...";
constexpr std::string_view kHalfKick = "k...h..ks...h.h.";
constexpr std::string_view kHalfFill = "k...h...s...s.ss";
constexpr std::string_view kDrums[kMusicBars] = {
    kGroove, kGrooveKick, kGroove,   kFill,
    kGroove, kGrooveKick, kGroove,   kTurnaround,
    kDrive,  kDrive,      kDrive,    kFill,
    kDrive,  kDrive,      kDrive,    kFill,
    kHalf,   kHalf,       kHalf,     kHalfKick,
    kHalf,   kHalf,       kHalf,     kHalfFill,
    kHalf,   kHalfKick,   kHalf,     kHalfKick,
    kHalf,   kHalfKick,   kHalf,     kFill,
    kDrive,  kDrive,      kDrive,    kFill,
    kDrive,  kDrive,      kDrive,    kEnding,
};
// clang-format on

struct Note {
  int start;                 // sixteenths from the top of the loop
  int length;                // sixteenths
  std::vector<int> pitches;  // MIDI numbers; a single entry except for chords
};

int ParsePitch(std::string_view text) {
  static const std::map<char, int> kSemitone = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5},
                                                {'g', 7}, {'a', 9}, {'b', 11}};
  const auto letter = text.empty() ? kSemitone.end() : kSemitone.find(text[0]);
  if (letter == kSemitone.end()) throw std::runtime_error("bad pitch " + std::string(text));
  std::size_t i = 1;
  int semitone = letter->second;
  if (i < text.size() && text[i] == '#') {
    ++semitone;
    ++i;
  }
  if (i + 1 != text.size() || text[i] < '0' || text[i] > '9') {
    throw std::runtime_error("bad octave " + std::string(text));
  }
  return 12 * (text[i] - '0' + 1) + semitone;
}

std::vector<Note> ParseBars(const std::string_view (&bars)[kMusicBars]) {
  std::vector<Note> notes;
  for (int bar = 0; bar < kMusicBars; ++bar) {
    std::istringstream tokens{std::string(bars[bar])};
    int at = bar * 16;
    for (std::string token; tokens >> token;) {
      const std::size_t colon = token.find(':');
      if (colon == std::string::npos) throw std::runtime_error("missing length: " + token);
      const int length = std::stoi(token.substr(colon + 1));
      const std::string pitch = token.substr(0, colon);
      if (pitch != "r") {
        Note note{at, length, {}};
        std::istringstream parts(pitch);
        for (std::string part; std::getline(parts, part, '+');) {
          note.pitches.push_back(ParsePitch(part));
        }
        notes.push_back(note);
      }
      at += length;
    }
    // A bar that doesn't add up would shift every later note; catch it here.
    if (at != (bar + 1) * 16)
      throw std::runtime_error("bar " + std::to_string(bar + 1) + " length");
  }
  return notes;
}

constexpr double kSixteenth = static_cast<double>(kSixteenthFrames) / kSampleRate;

// Each instrument renders one note from time zero, including its release tail.
using Instrument = std::function<Signal(const Note&)>;

Signal RenderPulseNote(const Note& note, double duty, const Envelope& env, double vibrato) {
  PulseOsc osc(duty);
  const double gate = std::max(0.03, note.length * kSixteenth - 0.025);
  Signal out(Samples(env.Length(gate)));
  const double pi = std::acos(-1.0);
  // Chords cycle their tones fast enough to blur into one sound.
  const int arpStep = kSixteenthFrames / 4;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const int pitch = note.pitches[(i / arpStep) % note.pitches.size()];
    const double wobble = t > 0.15 ? vibrato * std::sin(2.0 * pi * 5.5 * (t - 0.15)) : 0.0;
    out[i] = osc.Next(NoteFrequency(pitch) * (1.0 + wobble)) * env.Level(t, gate);
  }
  return out;
}

Signal RenderBassNote(const Note& note) {
  TriangleOsc osc;
  const Envelope env{0.003, 0.12, 0.75, 0.03};
  const double gate = note.length * kSixteenth - 0.02;
  Signal out(Samples(env.Length(gate)));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    out[i] = osc.Next(NoteFrequency(note.pitches[0])) * env.Level(t, gate);
  }
  return out;
}

// Drum hits are keyed by a pseudo pitch: the character from the drum line. Each comes out at
// its own level in the mix.
Signal RenderDrum(char kind) {
  Signal out;
  double level = 1.0;
  switch (kind) {
    case 'k': {
      TriangleOsc osc;
      out.resize(Samples(0.12));
      for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double f = 45.0 + 120.0 * std::exp(-t / 0.025);
        out[i] = osc.Next(f) * std::exp(-t / 0.05) * std::min(1.0, t / 0.001);
      }
      level = 0.5;
      break;
    }
    case 's': {
      ChipNoise noise(0x5a5);
      TriangleOsc tone;
      out.resize(Samples(0.16));
      for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double rattle = noise.Next(14000.0) * std::exp(-t / 0.05);
        out[i] = (0.7 * rattle + 0.6 * tone.Next(190.0) * std::exp(-t / 0.03)) *
                 std::min(1.0, t / 0.001) * (1.0 - t / 0.16);
      }
      level = 0.26;
      break;
    }
    case 'h':
    case 'o': {
      ChipNoise noise(0x3c7);
      StateVariableFilter hiss;
      const double decay = kind == 'h' ? 0.018 : 0.07;
      out.resize(Samples(kind == 'h' ? 0.06 : 0.2));
      for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double n = noise.Next(kSampleRate);
        hiss.Next(n, 6000.0, 0.7);
        out[i] = (n - hiss.lowpass()) * std::exp(-t / decay) * std::min(1.0, t / 0.0005) *
                 (1.0 - t * kSampleRate / out.size());
      }
      level = kind == 'h' ? 0.1 : 0.09;
      break;
    }
    default:
      throw std::runtime_error(std::string("unknown drum ") + kind);
  }
  for (double& v : out) v *= level;
  return out;
}

struct Part {
  std::vector<Note> notes;
  Instrument play;
  double volume;
};

void AddAround(Signal& body, long start, const Signal& sound, double volume) {
  const long length = static_cast<long>(body.size());
  for (std::size_t i = 0; i < sound.size(); ++i) {
    body[(start + static_cast<long>(i)) % length] += sound[i] * volume;
  }
}

}  // namespace

Signal MusicTrack() {
  std::vector<Note> drums;
  for (int bar = 0; bar < kMusicBars; ++bar) {
    for (int step = 0; step < 16; ++step) {
      const char hit = kDrums[bar][step];
      if (hit != '.') drums.push_back({bar * 16 + step, 1, {hit}});
    }
  }
  const Envelope leadEnv{0.004, 0.09, 0.65, 0.04};
  const Envelope chordEnv{0.006, 0.2, 0.7, 0.03};
  const Envelope verseEnv{0.02, 0.25, 0.55, 0.05};
  const std::vector<Part> parts = {
      {ParseBars(kLead),
       [&](const Note& n) {
         // The verse's hollow square lead has a slower swell and a wider vibrato.
         const bool verse = n.start >= kVerseStart && n.start < kVerseEnd;
         return verse ? RenderPulseNote(n, 0.5, verseEnv, 0.01)
                      : RenderPulseNote(n, 0.25, leadEnv, 0.006);
       },
       0.26},
      {ParseBars(kChords), [&](const Note& n) { return RenderPulseNote(n, 0.125, chordEnv, 0.0); },
       0.07},
      {ParseBars(kBass), RenderBassNote, 0.34},
      {drums, [](const Note& n) { return RenderDrum(static_cast<char>(n.pitches[0])); }, 1.0},
  };

  Signal body(kMusicLoopFrames, 0.0);
  Signal intro(kMusicIntroFrames, 0.0);
  const long pickupStart = kMusicLoopFrames - kMusicIntroFrames;
  for (const Part& part : parts) {
    for (const Note& note : part.notes) {
      const Signal sound = part.play(note);
      const double volume = part.volume;
      const long start = static_cast<long>(note.start) * kSixteenthFrames;
      AddAround(body, start, sound, volume);
      const long end = start + static_cast<long>(sound.size());
      if (start >= pickupStart) {
        // The pick-up replays the loop's last eighth; its tails are already in the body's start.
        for (long i = start; i < std::min<long>(end, kMusicLoopFrames); ++i) {
          intro[i - pickupStart] += sound[i - start] * volume;
        }
      } else if (end > kMusicLoopFrames) {
        // A note held across the seam would be missing from the pick-up and click on the way
        // into bar 1.
        throw std::runtime_error("note rings across the loop seam");
      }
    }
  }
  Signal track = intro;
  track.insert(track.end(), body.begin(), body.end());
  return track;
}

}  // namespace assetgen
