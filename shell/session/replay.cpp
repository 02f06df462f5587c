/*
 * Writes a recorded session as text, reads it back under strict checks, and judges a playback
 * against it. FormatReplay puts out the header, the keys, the checks, the speeds and last the pace
 * and hold lines merged by time; ParseReplay depends on that order for the speed and clock lines.
 * It goes through the text twice, first for the '#' lines and then for the keys, and at the end
 * tests the two against each other. ReplayRefusal and JudgePlayback work on the parsed result and
 * explain a refusal or a mismatch in one line.
 */
#include "shell/session/replay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "game/run_state.h"
#include "platform/core/pacing.h"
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

// Indexed by the value of HoldWhy: HoldWord looks the word up and ParseHold turns its position
// back into the reason, so both orders must agree.
constexpr const char* kHoldWords[] = {"pause", "focus", "stall"};

// A stamp word: letters, digits and ".-_+", as a version or a platform is written.
bool StampWord(const std::string& word) {
  return !word.empty() && word.size() <= kMaxStampWord &&
         std::all_of(word.begin(), word.end(), [](unsigned char c) {
           return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_' || c == '+';
         });
}

// The clock lines come after the keys in the order they were noted, frames and milliseconds never
// going back: a hold at frame F began with F frames played, as a pace line of frame F is noted.
struct ClockOrder {
  int64_t paceFrame = 0;  // of the last pace line, 0 before the first
  int64_t holdFrame = 0;  // of the last hold line
  int64_t ms = 0;         // the latest time either gave
};

// The frame must lie exactly kCheckEvery after the last pace line, as LaunchFrame notes it, which
// the equal bounds enforce. The time may equal the latest one but not go below it. `order` and
// `replay` change only when the whole line is good.
bool ParsePace(const std::vector<std::string>& values, ClockOrder& order, Replay& replay) {
  const int64_t next = order.paceFrame + kCheckEvery;
  int64_t frame = 0, ms = 0;
  if (values.size() != 2 || !ParseInteger(values[0], next, next, frame) ||
      frame < order.holdFrame || !ParseInteger(values[1], order.ms, kMaxPaceMs, ms)) {
    return false;
  }
  replay.pace.push_back(ReplayPace{frame, ms});
  order.paceFrame = frame;
  order.ms = ms;
  return true;
}

// The values are the frame, the start, the end and the reason. The start may not lie before the
// latest time of either kind, and the end becomes the latest time: after a hold ending at 5000 ms,
// a pace line of 4999 is refused.
bool ParseHold(const std::vector<std::string>& values, ClockOrder& order, Replay& replay) {
  int64_t frame = 0, from = 0, to = 0;
  if (values.size() != 4 || !ParseInteger(values[0], order.holdFrame, kMaxReplayFrames, frame) ||
      frame < order.paceFrame || !ParseInteger(values[1], order.ms, kMaxPaceMs, from) ||
      !ParseInteger(values[2], from, kMaxPaceMs, to)) {
    return false;
  }
  for (int32_t why = 0; why < static_cast<int32_t>(std::size(kHoldWords)); ++why) {
    if (values[3] != kHoldWords[why]) continue;
    replay.holds.push_back(ReplayHold{frame, from, to, static_cast<HoldWhy>(why)});
    order.holdFrame = frame;
    order.ms = to;
    return true;
  }
  return false;
}

// After the keys and before the pace and the holds, each at a later frame than the one before
// and a change from it (from 100 for the first).
bool ParseSpeed(const std::vector<std::string>& values, Replay& replay) {
  // With no line before it, frame 0 is allowed and the speed counts as 100, so a first line of 100
  // is no change and is refused. After a line for frame 40 the next must name 41 or later.
  const bool first = replay.speeds.empty();
  int64_t frame = 0, percent = 0;
  if (values.size() != 2 || !replay.pace.empty() || !replay.holds.empty() ||
      !ParseInteger(values[0], first ? 0 : replay.speeds.back().frame + 1, kMaxReplayFrames,
                    frame) ||
      !ParseInteger(values[1], 1, 100, percent) || !KnownGameSpeed(percent) ||
      percent == (first ? 100 : replay.speeds.back().percent)) {
    return false;
  }
  replay.speeds.push_back(ReplaySpeed{frame, static_cast<int32_t>(percent)});
  return true;
}

}  // namespace

const char* HoldWord(HoldWhy why) { return kHoldWords[static_cast<int32_t>(why)]; }

std::string FormatReplay(const Replay& replay) {
  std::string out = std::string(kMagic) + "\n";
  out += "# version " + std::to_string(replay.version) + "\n";
  out += "# rules " + std::to_string(replay.rules) + "\n";
  if (!replay.madeBy.empty()) out += "# made-by " + replay.madeBy + "\n";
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
    // Sixteen digits and the closing zero; leading zeros are kept because ParseHash takes no
    // shorter form.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(check.hash));
    out += "# check " + std::to_string(check.frame) + " " + hash + "\n";
  }
  for (const ReplaySpeed& speed : replay.speeds) {
    out += "# speed " + std::to_string(speed.frame) + " " + std::to_string(speed.percent) + "\n";
  }
  size_t hold = 0;
  // Each turn writes the holds that belong before a pace line, then the line. The extra last turn
  // has no pace line: `until` is INT64_MAX, so the first test below takes the holds left over and
  // pace[pace] is not read past the end.
  for (size_t pace = 0; pace <= replay.pace.size(); ++pace) {
    const int64_t until = pace < replay.pace.size() ? replay.pace[pace].frame : INT64_MAX;
    // At the same frame the time decides: beside a pace line at 10000 ms, a hold from 9000 to
    // 10000 goes before it and one from 10000 to 12000 after it. ParsePace and ParseHold would
    // refuse times that went back.
    for (; hold < replay.holds.size() &&
           (replay.holds[hold].frame < until ||
            (replay.holds[hold].frame == until && replay.holds[hold].toMs <= replay.pace[pace].ms));
         ++hold) {
      const ReplayHold& h = replay.holds[hold];
      out += "# hold " + std::to_string(h.frame) + " " + std::to_string(h.fromMs) + " " +
             std::to_string(h.toMs) + " " + HoldWord(h.why) + "\n";
    }
    if (pace == replay.pace.size()) break;
    out += "# pace " + std::to_string(replay.pace[pace].frame) + " " +
           std::to_string(replay.pace[pace].ms) + "\n";
  }
  return out;
}

bool ParseReplay(std::string_view text, Replay& replay, std::string& error) {
  // Emptied first so that nothing of an earlier replay stays; after a failure it holds what had
  // been read by then.
  replay = Replay{};
  // The first line is the magic alone (a line end of "\r\n" allowed, as on every line).
  std::string_view first = text.substr(0, text.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (first != kMagic) {
    error = "not a mipo replay (it must begin with '" + std::string(kMagic) + "')";
    return false;
  }
  // Stands for a text without a rules line; ReplayRefusal later compares it with this game's
  // number.
  replay.rules = kUnnumberedRules;
  bool haveVersion = false, haveSeed = false, haveHighScore = false, haveFrames = false;
  bool haveRules = false, haveDate = false, keysBegun = false;
  ClockOrder clock;
  std::string_view rest = text, line;
  for (int64_t lineNumber = 1; NextLine(rest, line); ++lineNumber) {
    if (!line.empty() && line[0] != '#') keysBegun = true;
    if (line.empty() || line[0] != '#') continue;
    std::string_view words = line.substr(1), word;
    // A name that no branch below knows is passed over, which is also how the first line, whose
    // name is 'mipo', gets through.
    std::string name;
    if (NextWord(words, word)) name = word;
    // Up to eight words are kept, more than the five of the longest line, a run: surplus words
    // still fail the size tests, while a line of very many costs little memory.
    std::vector<std::string> values;
    while (values.size() < 8 && NextWord(words, word)) values.emplace_back(word);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    int64_t number = 0;
    const auto one = [&](int64_t low, int64_t high) {
      return values.size() == 1 && ParseInteger(values[0], low, high, number);
    };
    // A header line said twice would leave the reader to pick one: neither is taken.
    bool* once = name == "version"     ? &haveVersion
                 : name == "seed"      ? &haveSeed
                 : name == "highscore" ? &haveHighScore
                 : name == "frames"    ? &haveFrames
                 : name == "date"      ? &haveDate
                                       : nullptr;
    // The comma sets `error` and then returns false; the branches below do the same.
    if (once && *once) return error = where + "a second " + name + " line", false;
    if (name == "version") {
      if (!one(0, INT32_MAX)) return error = where + "bad version", false;
      replay.version = static_cast<int32_t>(number);
      haveVersion = true;
    } else if (name == "rules") {
      if (haveRules || !one(1, INT32_MAX)) return error = where + "bad rules number", false;
      replay.rules = static_cast<int32_t>(number);
      haveRules = true;
    } else if (name == "made-by") {
      // The stamp is the header's: once, before the keys, three plain words.
      if (!replay.madeBy.empty() || keysBegun || values.size() != 3 ||
          !std::all_of(values.begin(), values.end(), StampWord)) {
        return error = where + "bad made-by line '" + QuoteForMessage(line) + "'", false;
      }
      replay.madeBy = values[0] + " " + values[1] + " " + values[2];
    } else if (name == "pace" || name == "hold") {
      if (!keysBegun ||
          !(name == "pace" ? ParsePace(values, clock, replay) : ParseHold(values, clock, replay))) {
        return error = where + "bad " + name + " line '" + QuoteForMessage(line) + "'", false;
      }
    } else if (name == "speed") {
      if (!keysBegun || !ParseSpeed(values, replay)) {
        return error = where + "bad speed line '" + QuoteForMessage(line) + "'", false;
      }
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
      // A word with another character, such as '/', empties the date but does not fail the replay.
      const bool plain = std::all_of(date.begin(), date.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == ':' || c == '+' || c == '.';
      });
      replay.date = plain ? date : "";
      haveDate = true;
    } else if (name == "run") {
      // Runs must be numbered from 1 without a gap, so a run left out or repeated shows: with two
      // runs read, only index 3 is taken.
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
  // The same text once more: to the key parser the '#' lines are comments, so they add no keys,
  // and its messages still count lines from the top of the text.
  if (!ParseKeyScript(text, replay.keys, error)) return false;
  const int64_t keyed = replay.keys.spans.empty() ? 0 : replay.keys.spans.back().endFrame;
  // LaunchFrame adds a frame's keys before the frame is presented, so a save in between has one
  // frame of keys more than the header counts: for 500 frames, 500 and 501 are taken, 499 and 502
  // are not.
  if (keyed < replay.frames || keyed > replay.frames + 1) {
    error = "the keys cover " + std::to_string(keyed) + " frames, the header says " +
            std::to_string(replay.frames);
    return false;
  }
  // Checks rise by kCheckEvery, so testing the last one is enough; a check on the last frame
  // itself is allowed.
  if (!replay.checks.empty() && replay.checks.back().frame > replay.frames) {
    error = "a check at frame " + std::to_string(replay.checks.back().frame) +
            " lies past the last frame, " + std::to_string(replay.frames);
    return false;
  }
  // The last of each kind is enough here as well, since none of the three may go back in frames.
  int64_t clocked = std::max(clock.paceFrame, clock.holdFrame);
  if (!replay.speeds.empty()) clocked = std::max(clocked, replay.speeds.back().frame);
  if (clocked > replay.frames) {
    error = "a pace, hold or speed line at frame " + std::to_string(clocked) +
            " lies past the last frame, " + std::to_string(replay.frames);
    return false;
  }
  return true;
}

bool ReadReplayFile(const char* file, Replay& replay, std::string& error) {
  std::vector<uint8_t> bytes;
  int problem = 0;
  if (!ReadRegularFile(file, kMaxReplayBytes, bytes, problem)) {
    // A failed read that leaves `problem` at 0 has no errno text, so the message names the wrong
    // kind or size instead.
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

// An empty answer means that version and rules are both this game's. The version goes first, so a
// replay differing in both is refused for its version.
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

// The order of the tests matters. A failed check asks the playback to close early, so it is
// reported ahead of the frame count, which may then differ too. A playback stopped at 300 of 500
// frames is NotChecked, but one cut short with all 500 presented is judged in full. `line` stays
// empty for a match.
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
  // Starting from 0, no runs or only negative scores give a best of 0.
  int32_t best = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    out += "run " + std::to_string(i + 1) + ": difficulty " + std::to_string(runs[i].difficulty) +
           ", score " + std::to_string(runs[i].score) + "\n";
    best = std::max(best, runs[i].score);
  }
  out += "best score " + std::to_string(best) + "\n";
  return out;
}
