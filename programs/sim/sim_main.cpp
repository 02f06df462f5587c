// mipo-sim: plays the game's own code headless, with keys from a script and a fixed seed, and
// writes what every presented frame held.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "programs/sim/trace.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/playback.h"
#include "shell/session/exit_status.h"
#include "shell/session/integer.h"
#include "shell/session/key_script.h"
#include "shell/session/launch.h"
#include "shell/session/replay.h"

namespace {

constexpr size_t kTraceFlushBytes = 1 << 20;
// Far beyond any script a person writes; a device or a runaway generator stops here.
constexpr size_t kMaxScriptBytes = 16 << 20;

constexpr const char* kUsage =
    "usage: mipo-sim --seed N --keys FILE [OPTION...]\n"
    "       mipo-sim --replay FILE [OPTION...]\n"
    "Plays the game's own code without a window, sound or pacing, from the folder holding\n"
    "deta/, and writes what every presented frame held.\n"
    "  --seed N        the random generator's seed (0 to 4294967295)\n"
    "  --keys FILE     the keys of every frame: lines of \"COUNT [KEY ...]\" (- for standard\n"
    "                  input); KEY is Esc, Z, X, Space, Up, Down, Left or Right\n"
    "  --replay FILE   play a recorded session with its own seed, high score and keys, print\n"
    "                  its scores and check them against the ones recorded\n"
    "  --frames N      stop after N presented frames (a replay cut short is not checked)\n"
    "  --trace FILE    write one JSON line per frame (- for standard output)\n"
    "  --shots DIR     write the frames as PNG pictures into DIR\n"
    "  --shot-every K  only every Kth frame's picture\n"
    "  --audio         decode the sounds on an audio device, as the game does\n"
    "  --record        also record the session as a replay in deta/, as the game does\n"
    "                  (not with --replay)\n"
    "  --help          show this and exit\n"
    "Exit status: 0 done, or a replay that matches; 1 a replay that does not match or cannot\n"
    "be judged by this game; 2 bad options or a malformed script or replay; 3 a replay cut\n"
    "short by --frames, so not checked; 4 no pictures and sounds, the folder in use by\n"
    "another copy, or the trace or pictures could not be written.\n";

struct Options {
  bool help = false;
  bool haveSeed = false;
  uint32_t seed = 0;
  std::string keys;
  std::string replay;
  bool haveFrames = false;
  int64_t frames = 1'000'000;
  std::string trace;
  std::string shots;
  int64_t shotEvery = 1;
  bool audio = false;
  bool record = false;
};

struct Session {
  Game* game = nullptr;
  KeyScript script;
  FILE* trace = nullptr;
  std::string buffer;
  std::string shots;
  int64_t shotEvery = 1;
  bool failed = false;
};

// Reads all of `in` into `text`; false when it holds more than kMaxScriptBytes. Read with stdio:
// C++'s streams would set up their locale at every start, which costs more than the reading.
bool ReadScript(FILE* in, std::string& text) {
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (text.size() + got > kMaxScriptBytes) return false;
    text.append(buffer, got);
  }
  return true;
}

// Returns an empty string on success, else the problem.
std::string ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    const size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.erase(equals);
    } else if (name == "--audio") {
      options.audio = true;
      continue;
    } else if (name == "--help" || name == "-h") {
      options.help = true;
      return "";
    } else if (name == "--record") {
      options.record = true;
      continue;
    } else if (name == "--seed" || name == "--keys" || name == "--frames" || name == "--trace" ||
               name == "--shots" || name == "--shot-every" || name == "--replay") {
      if (i + 1 >= argc) return "option " + name + " needs a value";
      value = argv[++i];
    } else {
      return "unknown option '" + QuoteForMessage(name) + "'";
    }
    int64_t number = 0;
    if (name == "--seed") {
      if (!ParseInteger(value, 0, UINT32_MAX, number))
        return "--seed needs an unsigned 32-bit number";
      options.seed = static_cast<uint32_t>(number);
      options.haveSeed = true;
    } else if (name == "--keys") {
      if (value.empty()) return "--keys needs a file name";
      options.keys = value;
    } else if (name == "--frames") {
      if (!ParseInteger(value, 0, INT64_MAX, number)) return "--frames needs a whole number";
      options.frames = number;
      options.haveFrames = true;
    } else if (name == "--replay") {
      if (value.empty()) return "--replay needs a file name";
      options.replay = value;
    } else if (name == "--trace") {
      if (value.empty()) return "--trace needs a file name";
      options.trace = value;
    } else if (name == "--shots") {
      if (value.empty()) return "--shots needs a folder";
      options.shots = value;
    } else if (name == "--shot-every") {
      if (!ParseInteger(value, 1, INT64_MAX, number)) {
        return "--shot-every needs a number of at least 1";
      }
      options.shotEvery = number;
    } else {
      return "unknown option '" + QuoteForMessage(name) + "'";
    }
  }
  if (!options.replay.empty()) {
    if (options.haveSeed || !options.keys.empty()) return "--replay takes no --seed or --keys";
    if (options.record) return "--replay takes no --record";
    return "";
  }
  if (!options.haveSeed) return "--seed is required";
  if (options.keys.empty()) return "--keys is required";
  return "";
}

// Reads and parses the key script named by --keys; returns the problem, empty when none.
std::string ReadKeys(const Options& options, KeyScript& script) {
  const std::string keysName = QuoteForMessage(options.keys);
  std::string text;
  bool fits = true;
  if (options.keys == "-") {
    fits = ReadScript(stdin, text);
  } else {
    FILE* in = std::fopen(options.keys.c_str(), "rb");
    if (!in || std::filesystem::is_directory(options.keys)) {
      if (in) std::fclose(in);
      return "cannot read key script '" + keysName + "'";
    }
    fits = ReadScript(in, text);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return "cannot read key script '" + keysName + "'";
  }
  if (!fits) return "key script '" + keysName + "' is larger than 16 MB";
  std::string error;
  if (!ParseKeyScript(text, script, error)) return keysName + ": " + error;
  return "";
}

void FlushTrace(Session& session) {
  if (!session.trace || session.buffer.empty()) return;
  if (std::fwrite(session.buffer.data(), 1, session.buffer.size(), session.trace) !=
      session.buffer.size()) {
    session.failed = true;
  }
  session.buffer.clear();
}

void OnPresent(void* context, int64_t frame, const FrameEvents& events) {
  Session& session = *static_cast<Session*>(context);
  if (session.trace) {
    AppendTraceLine(session.buffer, frame, *session.game, events);
    if (session.buffer.size() >= kTraceFlushBytes) FlushTrace(session);
  }
  if (!session.shots.empty() && frame % session.shotEvery == 0) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
    if (!SaveScreenshot((session.shots + name).c_str())) session.failed = true;
  }
}

#ifdef MIPO_SIM_DESKTOP
// Pictures and sound are the desktop kit's: the same program built on it (beside this one) takes
// the whole command line, so the headless one never loads SDL.
int RunOnDesktopKit(char** argv) {
  char folder[kMaxPath];
  if (!ProgramFolder(folder, kMaxPath)) {
    return Fail(kExitCannotRun, "cannot find %s: the program's folder is unknown",
                MIPO_SIM_DESKTOP);
  }
  const std::string program = std::string(folder) + MIPO_SIM_DESKTOP;
  std::fflush(stdout);
  execv(program.c_str(), argv);
  return Fail(kExitCannotRun, "cannot start '%s' for the pictures and sound: %s", program.c_str(),
              std::strerror(errno));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  SetProgramName("mipo-sim");
  Options options;
  const std::string problem = ParseOptions(argc, argv, options);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!problem.empty()) {
    return Fail(kExitBadInput, "%s (mipo-sim --help tells how to use it)", problem.c_str());
  }
#ifdef MIPO_SIM_DESKTOP
  if (!options.shots.empty() || options.audio) return RunOnDesktopKit(argv);
#endif

  static Session session;
  static Replay replay;
  static Launch launch;
  static Game game{};
  const bool replaying = !options.replay.empty();
  if (replaying) {
    if (const int32_t refused = OpenReplay(options.replay.c_str(), replay); refused != kExitOk) {
      return refused;
    }
  } else if (const std::string problem = ReadKeys(options, session.script); !problem.empty()) {
    return Fail(kExitBadInput, "%s", problem.c_str());
  }

  if (!options.shots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.shots, ec);
    if (!std::filesystem::is_directory(options.shots)) {
      return Fail(kExitCannotRun, "cannot make the pictures folder '%s'",
                  QuoteForMessage(options.shots).c_str());
    }
  }
  if (options.trace == "-") {
    session.trace = stdout;
  } else if (!options.trace.empty()) {
    session.trace = std::fopen(options.trace.c_str(), "wb");
    if (!session.trace)
      return Fail(kExitCannotRun, "cannot write the trace '%s'",
                  QuoteForMessage(options.trace).c_str());
  }

  session.game = &game;
  session.shots = options.shots;
  session.shotEvery = options.shotEvery;

  HostConfig config = HeadlessConfig(options.seed, !options.shots.empty());
  config.maxFrames = options.frames;
  // Sound is decoded only with an audio device; the trace is the same either way.
  config.audio = options.audio;
  config.keySource = [](void* context, int64_t frame) {
    return static_cast<Session*>(context)->script.KeysAt(frame);
  };
  config.keyContext = &session;
  // A frame that is neither traced nor pictured needs no call (a replay checked, say).
  if (session.trace || !session.shots.empty()) {
    config.onPresent = OnPresent;
    config.presentContext = &session;
  }
  Drive drive;
  if (replaying) {
    // The replay's own high score, kept in memory: deta/ is only read for pictures and sounds.
    SetUpPlayback(replay, game, launch, config);
    // Past its last frame a replay has no keys to give: --frames can only cut it short.
    if (options.haveFrames) config.maxFrames = std::min(options.frames, replay.frames);
  } else {
    // The simulator saves the high score in deta/ as the game does, so it takes the same lock.
    drive.lockFile = "deta/.lock";
    if (options.record) {
      // Saves the session in deta/ as the game does, so a crash while saving can be tried on it.
      AttachLaunch(game, launch);
      launch.record = true;
      launch.madeBy = BuildStamp("mipo-sim");
#ifdef __EMSCRIPTEN__
      launch.writeAtOnce = true;  // no threads under node without pthreads
#endif
    }
  }
  ConfigureHost(config);

  const Ended ended = DriveGame(game, drive);
  FlushTrace(session);
  if (session.trace && session.trace != stdout && std::fclose(session.trace) != 0) {
    session.failed = true;
  } else if (session.trace == stdout && std::fflush(stdout) != 0) {
    session.failed = true;
  }
  if (ended == Ended::CannotStart) return kExitCannotRun;
  if (session.failed) {
    Warn("could not write all of the trace or pictures");
    return kExitCannotRun;
  }
  if (options.replay.empty()) return kExitOk;
  const std::string scores = DescribeRuns(launch.replay.runs);
  std::fputs(scores.c_str(), session.trace == stdout ? stderr : stdout);
  const Verdict judged = JudgeSession(replay, launch, config.maxFrames < replay.frames);
  // A playback cut short by --frames proves nothing, so it must never read as a pass.
  return judged == Verdict::Matches      ? kExitOk
         : judged == Verdict::NotChecked ? kExitNotChecked
                                         : kExitDiffers;
}
