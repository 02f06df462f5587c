#include "shell/screens/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/run_state.h"
#include "shell/online/scores.h"
#include "shell/session/integer.h"

namespace {

const char kUsage[] =
    "usage: mipo [OPTION...]\n"
    "  --scale N      open the window at N times the 400 x 300 picture (default: the largest\n"
    "                 that fits the screen)\n"
    "  --fullscreen   start fullscreen (Alt+Enter or F11 toggles it while playing)\n"
    "  --mute         start with the sound off (M toggles it while playing)\n"
    "                 (these three count for this launch only, over the settings)\n"
    "  --replay FILE  play a recorded session back (Escape or X stops, Space pauses,\n"
    "                 Right held plays four times as fast)\n"
    "  --data DIR     read the pictures and sounds from DIR (or DIR/deta) when the\n"
    "                 working folder has no deta/ of its own; MIPO_DATA_DIR does the same\n"
    "  --scores URL   send each run that beats your best to the high-score server at URL,\n"
    "                 under --name NAME (1-16 letters, digits, spaces, - or _); both are\n"
    "                 kept in the settings, so later launches send too\n"
    "  --scores off   stop sending (nothing is sent unless turned on)\n"
    "  --daily[=D]    play today's course of difficulty D (1-4, default 1), from the\n"
    "                 server, for its daily board: the session's first run counts there\n"
    "  --version      print the version and exit\n"
    "  --help         show this and exit\n"
    "Keys (a pad's buttons in brackets), as they start; the settings change them:\n"
    "  Z, Return (A)          choose; in a run, jump (hold for higher; again in the air\n"
    "                         for a second jump)\n"
    "  X (B)                  back; quit from the title\n"
    "  arrows (d-pad, stick)  move the cursor; in a run, Down slides, Left and Right walk\n"
    "  Space (X, right shoulder)  turbo, on the ground with a charge left\n"
    "  Escape                 end the run\n"
    "  P, Pause (Start)       pause a run: resume, settings, controls, end the run;\n"
    "                         on the title, Start opens the settings\n"
    "  F1                     the controls\n"
    "  Alt+Enter, F11         fullscreen on or off\n"
    "  M                      sound on or off\n"
    "Settings are kept in $XDG_CONFIG_HOME/mipo/settings.ini (~/.config/mipo).\n"
    "Started where a deta/ folder is, the game keeps the high score and the sessions\n"
    "there; otherwise in $XDG_DATA_HOME/mipo (~/.local/share/mipo). Sessions are\n"
    "recorded in replays/; the one that set the high score is best.replay.\n";

// "--name VALUE" or "--name=VALUE": the value, or null when `arg` is another option. A missing
// value gives an empty string.
const char* ValueOf(const char* name, int argc, char** argv, int& i) {
  const size_t length = std::strlen(name);
  const char* arg = argv[i];
  if (std::strncmp(arg, name, length) != 0) return nullptr;
  if (arg[length] == '=') return arg + length + 1;
  if (arg[length] != '\0') return nullptr;
  return i + 1 < argc ? argv[++i] : "";
}

}  // namespace

const char* UsageText() { return kUsage; }

Parsed ParseOptions(int argc, char** argv, Options& options, char (&problem)[128]) {
  problem[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return Parsed::Help;
    if (std::strcmp(arg, "--version") == 0) return Parsed::Version;
    if (std::strcmp(arg, "--fullscreen") == 0) {
      options.fullscreen = true;
    } else if (std::strcmp(arg, "--mute") == 0) {
      options.mute = true;
    } else if (const char* file = ValueOf("--replay", argc, argv, i)) {
      if (!*file) {
        std::snprintf(problem, sizeof problem, "--replay needs a file");
        return Parsed::Bad;
      }
      options.replayFile = file;
    } else if (const char* folder = ValueOf("--data", argc, argv, i)) {
      if (!*folder) {
        std::snprintf(problem, sizeof problem, "--data needs a folder");
        return Parsed::Bad;
      }
      options.dataFolder = folder;
    } else if (const char* server = ValueOf("--scores", argc, argv, i)) {
      options.scoresOff = std::strcmp(server, "off") == 0;
      options.scoresServer = options.scoresOff ? nullptr : server;
      if (!options.scoresOff && !ValidScoresServer(server)) {
        std::snprintf(problem, sizeof problem,
                      "--scores needs a server's http:// or https:// address, or off");
        return Parsed::Bad;
      }
    } else if (const char* name = ValueOf("--name", argc, argv, i)) {
      if (!ValidScoresName(name)) {
        std::snprintf(problem, sizeof problem,
                      "--name needs 1 to 16 letters, digits, spaces, - or _");
        return Parsed::Bad;
      }
      options.scoresName = name;
    } else if (std::strcmp(arg, "--daily") == 0) {
      options.daily = 1;
    } else if (std::strncmp(arg, "--daily=", 8) == 0) {
      int64_t value = 0;
      if (!ParseInteger(arg + 8, 1, kDifficulties, value)) {
        std::snprintf(problem, sizeof problem, "--daily=D needs a difficulty from 1 to %d",
                      kDifficulties);
        return Parsed::Bad;
      }
      options.daily = static_cast<int32_t>(value);
    } else if (const char* scale = ValueOf("--scale", argc, argv, i)) {
      int64_t value = 0;
      if (!ParseInteger(scale, 1, kMaxScale, value)) {
        std::snprintf(problem, sizeof problem, "--scale needs a whole number from 1 to %d",
                      kMaxScale);
        return Parsed::Bad;
      }
      options.scale = static_cast<int32_t>(value);
    } else {
      std::snprintf(problem, sizeof problem, "unknown option '%.40s'", arg);
      return Parsed::Bad;
    }
  }
  if (options.scoresName && !options.scoresServer) {
    std::snprintf(problem, sizeof problem, "--name goes with --scores URL");
    return Parsed::Bad;
  }
  if (options.replayFile && (options.daily || options.scoresServer || options.scoresOff)) {
    std::snprintf(problem, sizeof problem, "--replay plays a recording: no --daily or --scores");
    return Parsed::Bad;
  }
  return Parsed::Play;
}
