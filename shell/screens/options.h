// The game's command line.
#pragma once

#include <cstdint>

struct Options {
  const char* replayFile = nullptr;
  const char* dataFolder = nullptr;  // --data: where the pictures and sounds are
  int32_t scale = 0;  // the window's starting size as a multiple of the picture; 0: the largest
                      // that fits the screen
  bool fullscreen = false;
  bool mute = false;
  // The high-score server: --scores URL turns sending on (kept in the settings) under --name,
  // --scores off turns it off.
  const char* scoresServer = nullptr;
  bool scoresOff = false;
  const char* scoresName = nullptr;
  int32_t daily = 0;  // --daily: today's course of this difficulty; 0 for none
};

enum class Parsed : int32_t { Play, Help, Version, Bad };

inline constexpr int32_t kMaxScale = 16;

// Reads argv into `options`. On Bad, `problem` holds one line naming the fault.
Parsed ParseOptions(int argc, char** argv, Options& options, char (&problem)[128]);

// The usage text, as --help prints it.
const char* UsageText();
