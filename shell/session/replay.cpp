#include "shell/session/replay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/run_state.h"
#include "platform/regular_file.h"
#include "shell/session/integer.h"

namespace {

constexpr const char* kMagic = "# mipo replay";

// Exactly sixteen lower-case hex digits, as FormatReplay writes them.
bool ParseHash(const std::string& text, uint64_t& hash) {
  if (text.size() != 16) return false;
  hash = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    hash = hash << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

std::string Scores(const std::vector<ReplayRun>& runs) {
  // A forged header may list runs by the hundred thousand: name a few and count the rest.
  constexpr size_t kNamed = 8;
  std::string text;
  for (size_t i = 0; i < runs.size() && i < kNamed; ++i) {
    text += (text.empty() ? "" : ", ") + std::to_string(runs[i].score) + " (difficulty " +
            std::to_string(runs[i].difficulty) + ")";
  }
  if (runs.size() > kNamed) text += ", ... " + std::to_string(runs.size()) + " runs in all";
  return text.empty() ? std::string("no runs") : text;
}

}  // namespace

std::string FormatReplay(const Replay& replay) {
  std::string out = std::string(kMagic) + "\n";
  out += "# version " + std::to_string(replay.version) + "\n";
  out += "# rules " + std::to_string(replay.rules) + "\n";
  out += "# date " + replay.date + "\n";
  out += "# seed " + std::to_string(replay.seed) + "\n";
  out += "# highscore " + std::to_string(replay.highScore) + "\n";
  out += "# frames " + std::to_string(replay.frames) + "\n";
  for (size_t i = 0; i < replay.runs.size(); ++i) {
    out += "# run " + std::to_string(i + 1) + " difficulty " +
           std::to_string(replay.runs[i].difficulty) + " score " +
           std::to_string(replay.runs[i].score) + "\n";
  }
  out += FormatKeyScript(replay.keys);
  for (const ReplayCheck& check : replay.checks) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(check.hash));
    out += "# check " + std::to_string(check.frame) + " " + hash + "\n";
  }
  return out;
}

bool ParseReplay(std::string_view text, Replay& replay, std::string& error) {
  replay = Replay{};
  if (!text.starts_with(kMagic)) {
    error = "not a mipo replay (it must begin with '" + std::string(kMagic) + "')";
    return false;
  }
  replay.rules = kUnnumberedRules;
  bool haveVersion = false, haveSeed = false, haveHighScore = false, haveFrames = false;
  bool haveRules = false;
  std::string_view rest = text, line;
  for (int64_t lineNumber = 1; NextLine(rest, line); ++lineNumber) {
    if (line.empty() || line[0] != '#') continue;
    std::string_view words = line.substr(1), word;
    std::string name;
    if (NextWord(words, word)) name = word;
    std::vector<std::string> values;
    while (values.size() < 8 && NextWord(words, word)) values.emplace_back(word);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    int64_t number = 0;
    const auto one = [&](int64_t low, int64_t high) {
      return values.size() == 1 && ParseInteger(values[0], low, high, number);
    };
    if (name == "version") {
      if (!one(0, INT32_MAX)) return error = where + "bad version", false;
      replay.version = static_cast<int32_t>(number);
      haveVersion = true;
    } else if (name == "rules") {
      if (haveRules || !one(1, INT32_MAX)) return error = where + "bad rules number", false;
      replay.rules = static_cast<int32_t>(number);
      haveRules = true;
    } else if (name == "check") {
      // Checks come as recording writes them: every kCheckEvery frames from frame 0, none left
      // out.
      const int64_t next = replay.checks.empty() ? 0 : replay.checks.back().frame + kCheckEvery;
      uint64_t hash = 0;
      if (values.size() != 2 || !ParseInteger(values[0], next, next, number) ||
          !ParseHash(values[1], hash)) {
        return error = where + "bad check line '" + QuoteForMessage(line) + "'", false;
      }
      replay.checks.push_back(ReplayCheck{number, hash});
    } else if (name == "seed") {
      if (!one(0, UINT32_MAX)) return error = where + "bad seed", false;
      replay.seed = static_cast<uint32_t>(number);
      haveSeed = true;
    } else if (name == "highscore") {
      if (!one(INT32_MIN, INT32_MAX)) return error = where + "bad high score", false;
      replay.highScore = static_cast<int32_t>(number);
      haveHighScore = true;
    } else if (name == "frames") {
      if (!one(0, kMaxReplayFrames)) return error = where + "bad frame count", false;
      replay.frames = number;
      haveFrames = true;
    } else if (name == "date") {
      // Shown as it is, so only what a date and time are written with.
      const std::string date = values.empty() ? "" : values[0].substr(0, 40);
      const bool plain = std::all_of(date.begin(), date.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == ':' || c == '+' || c == '.';
      });
      replay.date = plain ? date : "";
    } else if (name == "run") {
      int64_t index = 0, difficulty = 0, score = 0;
      if (values.size() != 5 || values[1] != "difficulty" || values[3] != "score" ||
          !ParseInteger(values[0], 1, INT32_MAX, index) ||
          !ParseInteger(values[2], 1, kDifficulties, difficulty) ||
          !ParseInteger(values[4], INT32_MIN, INT32_MAX, score) ||
          index != static_cast<int64_t>(replay.runs.size()) + 1) {
        return error = where + "bad run line '" + QuoteForMessage(line) + "'", false;
      }
      replay.runs.push_back(
          ReplayRun{static_cast<int32_t>(difficulty), static_cast<int32_t>(score)});
    }
  }
  if (!haveVersion || !haveSeed || !haveHighScore || !haveFrames) {
    error = "the header lacks its version, seed, highscore or frames line";
    return false;
  }
  if (!ParseKeyScript(text, replay.keys, error)) return false;
  const int64_t keyed = replay.keys.spans.empty() ? 0 : replay.keys.spans.back().endFrame;
  if (keyed < replay.frames || keyed > replay.frames + 1) {
    error = "the keys cover " + std::to_string(keyed) + " frames, the header says " +
            std::to_string(replay.frames);
    return false;
  }
  if (!replay.checks.empty() && replay.checks.back().frame > replay.frames) {
    error = "a check at frame " + std::to_string(replay.checks.back().frame) +
            " lies past the last frame, " + std::to_string(replay.frames);
    return false;
  }
  return true;
}

bool ReadReplayFile(const char* file, Replay& replay, std::string& error) {
  std::vector<uint8_t> bytes;
  int problem = 0;
  if (!ReadRegularFile(file, kMaxReplayBytes, bytes, problem)) {
    error = QuoteForMessage(file);
    error += problem != 0 ? std::string(": ") + std::strerror(problem)
                          : " is not a replay file (not a regular file, or over 16 MB)";
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseReplay(text, replay, error)) {
    error.insert(0, QuoteForMessage(file) + ": ");
    return false;
  }
  return true;
}

std::string ReplayRefusal(const Replay& replay) {
  if (replay.version != kReplayVersion) {
    return "this replay is file version " + std::to_string(replay.version) +
           "; this game reads version " + std::to_string(kReplayVersion);
  }
  if (replay.rules != kRulesNumber) {
    return "this replay was made by rules " + std::to_string(replay.rules) +
           "; this game plays rules " + std::to_string(kRulesNumber) + ", so it cannot check it";
  }
  return "";
}

Verdict JudgePlayback(const Replay& recorded, const Playback& playback, std::string& line) {
  line.clear();
  if (playback.divergedAt >= 0) {
    line = "diverges at frame " + std::to_string(playback.divergedAt) +
           ": this game's state there differs from the recorded one";
    return Verdict::Differs;
  }
  if (playback.cutShort && playback.presented < recorded.frames) {
    line = "stopped at frame " + std::to_string(playback.presented) + " of " +
           std::to_string(recorded.frames) + ": not checked";
    return Verdict::NotChecked;
  }
  if (playback.presented != recorded.frames) {
    line = "this replay does not match this game: it ends at frame " +
           std::to_string(playback.presented) + ", its header says " +
           std::to_string(recorded.frames);
    return Verdict::Differs;
  }
  if (recorded.runs != playback.runs) {
    line = "this replay does not match this game: recorded " + Scores(recorded.runs) +
           "; replayed " + Scores(playback.runs);
    return Verdict::Differs;
  }
  return Verdict::Matches;
}

std::string DescribeRuns(const std::vector<ReplayRun>& runs) {
  std::string out;
  int32_t best = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    out += "run " + std::to_string(i + 1) + ": difficulty " + std::to_string(runs[i].difficulty) +
           ", score " + std::to_string(runs[i].score) + "\n";
    best = std::max(best, runs[i].score);
  }
  out += "best score " + std::to_string(best) + "\n";
  return out;
}
