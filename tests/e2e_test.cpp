// End-to-end replays: the key scripts in tests/scripts played by mipo-sim, each checked on its
// frame trace for what matters, plus the high-score file and the pictures.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "course/course.h"
#include "game/manifest.h"
#include "tests/support.h"

namespace {

// --- the trace's JSON: integers, strings, arrays and objects, nothing else --------------------

struct Json {
  // A default Json is an Int holding 0 with empty containers, so code that reads the field of
  // another type gets 0, "" or an empty list and no garbage. Value fills in just the fields that
  // belong to the type it sets.
  enum class Type { Int, String, Array, Object } type = Type::Int;
  int64_t number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;  // in the order written

  // Comparing this list with an expected one checks presence, spelling and order of the members in
  // one step. A value that is not an object gives an empty list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member.first);
    return names;
  }
  // Returns the first member of that name, or null when there is none. The pointer leads into this
  // object's own vector, so it must not be kept once members is changed or the object is gone.
  const Json* Find(std::string_view name) const {
    for (const auto& member : members) {
      if (member.first == name) return &member.second;
    }
    return nullptr;
  }
};

// A recursive-descent reader: Value looks at one character to choose the type and calls itself for
// nested values, while at_ moves forward through the text and does not go back. A failed read
// leaves the target half filled, so callers have to drop it.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The whole text as one value; false if it is not exactly that.
  bool Read(Json& value) {
    // Value appends to the containers of its target, so the target should be freshly made. Text
    // left over after the value makes the read fail: "{} x" is refused although "{}" was read.
    if (!Value(value)) return false;
    SkipSpace();
    return at_ == text_.size();
  }

 private:
  // Newlines are not skipped. The trace is split into lines before it gets here, so a line break
  // inside a value is an error.
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  // Spaces before the character are consumed even when the character is not the expected one. On
  // false, at_ therefore stands on the next character that matters, which lets the caller try
  // another choice.
  bool Eat(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Value(Json& value) {
    SkipSpace();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '"') {
      value.type = Json::Type::String;
      return String(value.text);
    }
    if (c == '[') {
      value.type = Json::Type::Array;
      ++at_;
      // The empty array is settled here because the loop below wants a value after the bracket and
      // after each comma. That is also why "[1,]" fails.
      if (Eat(']')) return true;
      do {
        // The item is put in place first and then parsed by reference. The reference stays good
        // because the nested call grows the containers of the item, not this vector.
        value.items.emplace_back();
        if (!Value(value.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '{') {
      value.type = Json::Type::Object;
      ++at_;
      if (Eat('}')) return true;
      do {
        std::string name;
        if (!String(name) || !Eat(':')) return false;
        // Duplicate names are both kept, in order; Find would return the first, while Names would
        // show the two.
        value.members.emplace_back(name, Json{});
        if (!Value(value.members.back().second)) return false;
      } while (Eat(','));
      return Eat('}');
    }
    value.type = Json::Type::Int;
    // Whatever is not a string, array or object ends up here. The count of digits decides: "true"
    // or a lone "-" consumes none and fails, while "1.5" reads as 1 and then fails in the caller,
    // which finds a '.' where it wants a comma, a bracket or the end.
    const bool negative = Eat('-');
    const size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Built digit by digit from the left: "215" goes 2, 21, 215. The sign is applied afterwards.
      value.number = value.number * 10 + (text_[at_++] - '0');
    }
    if (negative) value.number = -value.number;
    return at_ > digits;
  }

  bool String(std::string& out) {
    if (!Eat('"')) return false;
    // The loop stops at the closing quote or at the end of the text; the Eat after it tells the
    // two apart, so an unclosed string is refused. An escaped quote does not stop it, because the
    // escape branch has already moved past it.
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        c = text_[at_++];
        if (c == 'u') {
          if (at_ + 4 > text_.size()) return false;
          c = static_cast<char>(std::stoi(std::string(text_.substr(at_, 4)), nullptr, 16));
          at_ += 4;
        } else if (c != '"' && c != '\\' && c != '/') {
          return false;
        }
      }
      out += c;
    }
    return Eat('"');
  }

  // A view, not a copy: the string handed to the constructor must outlive the reader.
  std::string_view text_;
  size_t at_ = 0;
};

// --- one frame of the trace ------------------------------------------------------------------

struct Slot {
  // The order is that of the seven numbers in a slot of the trace, and ToFrame fills the struct by
  // position, so the two have to change together.
  int64_t x, y, w, h, kind, active, trigger;
  bool operator==(const Slot&) const = default;
};

// The numbers a trace prints for slot kinds and runner states, as the game defines them.
constexpr int64_t TraceNumber(SlotKind kind) { return static_cast<int64_t>(kind); }
constexpr int64_t TraceNumber(RunnerState state) { return static_cast<int64_t>(state); }
constexpr int64_t kBlock = TraceNumber(SlotKind::Block);
constexpr int64_t kBar = TraceNumber(SlotKind::Bar);
constexpr int64_t kGround = TraceNumber(SlotKind::Ground);
constexpr int64_t kRunning = TraceNumber(RunnerState::Running);
constexpr int64_t kAirborne = TraceNumber(RunnerState::Airborne);
constexpr int64_t kTurbo = TraceNumber(RunnerState::Turbo);
constexpr int64_t kSliding = TraceNumber(RunnerState::Sliding);

struct Frame {
  // Stays -1 when the line has no frame member, which cannot be mistaken for a frame number
  // counted from 0.
  int64_t frame = -1;
  std::string screen;
  Json run, menu;
  std::vector<Slot> slots;
  std::vector<std::string> effects, music;

  // R reads the run object and M the menu object. Both go through Int, so a misspelt field name
  // shows up as a test failure and not as a silent 0.
  int64_t R(std::string_view field) const { return Int(run, field); }
  int64_t M(std::string_view field) const { return Int(menu, field); }
  bool Played(std::string_view effect) const {
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
  }
  bool InRun() const { return screen == "run"; }
  // Active slots of `kind` whose span reaches into the runner's 30-pixel width.
  int Overlapping(int64_t kind) const {
    // Both spans are half-open. With the runner at 60 the span is 60 to 90: a block at x 89
    // counts, one at x 90 does not, nor does one whose x + w is exactly 60. Height is left out, so
    // a bar above a sliding runner counts too.
    const int64_t left = R("runnerX"), right = left + 30;
    return static_cast<int>(std::count_if(slots.begin(), slots.end(), [&](const Slot& s) {
      return s.active && s.kind == kind && s.x < right && s.x + s.w > left;
    }));
  }

 private:
  static int64_t Int(const Json& object, std::string_view field) {
    const Json* value = object.Find(field);
    if (value == nullptr) {
      // A missing field fails the test without stopping it, since this can be called in the middle
      // of an expression. INT64_MIN is returned because no sensible trace value equals it.
      ADD_FAILURE() << "no member " << field;
      return INT64_MIN;
    }
    return value->number;
  }
};

// Accepts the result of Find directly: null gives an empty list. An item that is not a string
// comes out as "".
std::vector<std::string> Strings(const Json* array) {
  std::vector<std::string> out;
  if (array) {
    for (const Json& item : array->items) out.push_back(item.text);
  }
  return out;
}

// Lenient on purpose of use: absent members keep their defaults and a slot without exactly seven
// numbers is dropped. The format test therefore works on the raw Json, where such damage is still
// visible.
Frame ToFrame(const Json& line) {
  Frame f;
  if (const Json* v = line.Find("frame")) f.frame = v->number;
  if (const Json* v = line.Find("screen")) f.screen = v->text;
  if (const Json* v = line.Find("run")) f.run = *v;
  if (const Json* v = line.Find("menu")) f.menu = *v;
  if (const Json* v = line.Find("slots")) {
    for (const Json& s : v->items) {
      if (s.items.size() != 7) continue;
      f.slots.push_back({s.items[0].number, s.items[1].number, s.items[2].number, s.items[3].number,
                         s.items[4].number, s.items[5].number, s.items[6].number});
    }
  }
  f.effects = Strings(line.Find("effects"));
  f.music = Strings(line.Find("music"));
  return f;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each piece ends at a newline, which is not part of it. For "a\nb" the result is just "a", and
  // the unfinished "b" is reported below; an empty text gives no lines and no failure.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) ADD_FAILURE() << "the trace does not end with a newline";
  return lines;
}

// --- running the simulator -------------------------------------------------------------------

const fs::path kRepo = MIPO_SOURCE_DIR;
// Built from kRepo during static initialization, so it has to stay below it in this file.
const fs::path kScripts = kRepo / "tests" / "scripts";

// Seeds of the scripts that play runs; their comments tell what each course holds.
constexpr uint32_t kMovesSeed = 4;     // Easy: a bar, then a 25-wide block
constexpr uint32_t kGameOverSeed = 1;  // Normal
constexpr uint32_t kEscapeSeed = 3;    // Hard, then Easy
constexpr uint32_t kMenuSeed = 1;      // no run: any seed

// Run fills status, trace and err and leaves frames empty; Play adds the frames. Tests that look
// at raw lines or bytes use Run, tests that look at fields use Play.
struct Session {
  int status = -1;
  std::string trace;
  std::string err;
  std::vector<Frame> frames;

  // The checked at() turns a replay that is shorter than expected into an exception, and so a
  // failed test. The open-ended search loops below rely on this to stop when the event they wait
  // for does not come.
  const Frame& At(size_t index) const { return frames.at(index); }
  // Index of the first frame of each run.
  std::vector<size_t> RunStarts() const {
    std::vector<size_t> starts;
    for (size_t i = 0; i < frames.size(); ++i) {
      // A run starts where the screen changes to "run", or at index 0 if the trace opens in one.
      // With title frames 0 to 18 and the run from 19 on, the result is {19}.
      if (frames[i].InRun() && (i == 0 || !frames[i - 1].InRun())) starts.push_back(i);
    }
    return starts;
  }
};

class Replay : public ::testing::Test {
 protected:
  void TearDown() override {
    // A failed test leaves its folders on disk, with the trace and any pictures in them.
    if (!HasFailure()) {
      for (const fs::path& dir : dirs_) fs::remove_all(dir);
    }
  }

  // A fresh working folder whose deta/ links to the game's pictures and sounds, but holds no
  // high-score file of its own.
  fs::path NewFolder() {
    // The number of folders made so far goes into the name, so several folders of one test do not
    // collide: e2e-0, e2e-1 and so on.
    const fs::path dir = FreshDir("e2e-" + std::to_string(dirs_.size()));
    fs::create_directories(dir / kDataFolder);
    std::error_code ec;
    // With the error code given, a missing folder yields an empty loop and no exception; the tests
    // then go on without linked files.
    for (const auto& entry : fs::directory_iterator(kRepo / kDataFolder, ec)) {
      const std::string name = entry.path().filename().string();
      // A link to the repository's high-score file would bring an old score into the replays, and
      // a write through the link would change the repository's copy.
      if (!entry.is_regular_file() || name == kHighScoreName || name.starts_with(".")) continue;
      fs::create_symlink(entry.path(), dir / kDataFolder / name);
    }
    dirs_.push_back(dir);
    return dir;
  }

  // Plays `script` with `seed` in `dir` (a fresh folder when empty) and keeps its trace.
  Session Run(const char* script, uint32_t seed, fs::path dir = {}, const std::string& extra = "") {
    // Passing the same folder twice is how a test lets a second launch see the high-score file of
    // the first. Without one, each replay starts with no stored score.
    if (dir.empty()) dir = NewFolder();
    const Outcome outcome =
        RunSim(dir, "--seed " + std::to_string(seed) + " --keys '" + (kScripts / script).string() +
                        "' --trace trace.jsonl " + extra);
    Session s;
    s.status = outcome.status;
    // Read into memory straight away, because another replay in the same folder writes to the same
    // trace name.
    s.trace = ReadFile(dir / "trace.jsonl");
    s.err = outcome.err;
    // An EXPECT and not an ASSERT: the ASSERT macros return without a value and so cannot be used
    // in a function that returns a Session.
    EXPECT_EQ(s.status, 0) << script << ": " << s.err;
    return s;
  }

  // Run, with the trace read into frames.
  Session Play(const char* script, uint32_t seed, fs::path dir = {},
               const std::string& extra = "") {
    Session s = Run(script, seed, dir, extra);
    for (const std::string& line : Lines(s.trace)) {
      Json json;
      if (!JsonReader(line).Read(json)) {
        ADD_FAILURE() << "not JSON: " << line.substr(0, 200);
        // Stops at the first bad line. Skipping it would shift the later frames, and the tests
        // take the index in frames for the frame number.
        break;
      }
      s.frames.push_back(ToFrame(json));
    }
    return s;
  }

 private:
  std::vector<fs::path> dirs_;
};

struct ScriptCase {
  const char* script;
  uint32_t seed;
};
// A script's key presses are timed for the course its seed produces, so script and seed belong
// together as a pair.
const ScriptCase kAllScripts[] = {
    {"menu-walk.keys", kMenuSeed},
    {"menu-cancel.keys", kMenuSeed},
    {"moves.keys", kMovesSeed},
    {"game-over.keys", kGameOverSeed},
    {"escape-in-pause.keys", kEscapeSeed},
};

// --- the format ------------------------------------------------------------------------------

TEST_F(Replay, SameScriptAndSeedGiveTheSameTraceByteForByte) {
  for (const ScriptCase& c : kAllScripts) {
    SCOPED_TRACE(c.script);
    // Each call gets its own fresh folder, so a high score saved by the first replay cannot turn
    // up in the trace of the second.
    const Session first = Run(c.script, c.seed);
    const Session second = Run(c.script, c.seed);
    // Two missing traces would compare equal, so an empty one has to fail first.
    ASSERT_FALSE(first.trace.empty());
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not both whole
    // traces.
    EXPECT_TRUE(first.trace == second.trace) << "the two replays differ";
  }
}

TEST_F(Replay, EveryLineHasTheTraceMembersInOrder) {
  const std::vector<std::string> top = {"frame", "screen",  "run",  "menu",
                                        "slots", "effects", "music"};
  const std::vector<std::string> run = {
      "runnerX",       "runnerY",     "runnerState",   "verticalSpeed", "riseCount",
      "jumpCount",     "jumpLatch",   "slideTimer",    "animTick",      "animFrame",
      "landingHeight", "lives",       "turboStock",    "score",         "highScore",
      "distance",      "round",       "roundAdvanced", "difficulty",    "scoreFrozen",
      "courseStopped", "gameOver",    "runEnding",     "hitPhase",      "hitTimer",
      "lifeLost",      "musicWanted", "musicPlaying"};
  const std::vector<std::string> menu = {"menuPage", "cursor", "keyRepeat", "startRequested"};
  // The list comes from the game's own table, so a sound added there is accepted here without a
  // change.
  const std::vector<std::string> effectFiles(std::begin(kSfxFiles), std::end(kSfxFiles));

  for (const ScriptCase& c : kAllScripts) {
    SCOPED_TRACE(c.script);
    const Session s = Run(c.script, c.seed);
    const std::vector<std::string> lines = Lines(s.trace);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      Json line;
      ASSERT_TRUE(JsonReader(lines[i]).Read(line)) << lines[i].substr(0, 200);
      // Once the names match, Find cannot return null for them, so the lookups below use its
      // result without a check. It has to be an ASSERT for that reason.
      ASSERT_EQ(line.Names(), top);
      const Json& frame = *line.Find("frame");
      EXPECT_EQ(frame.type, Json::Type::Int);
      EXPECT_EQ(frame.number, static_cast<int64_t>(i)) << "frames are numbered from 0";
      const std::string& screen = line.Find("screen")->text;
      EXPECT_TRUE(screen == "title" || screen == "run") << screen;
      for (const auto& [object, names] :
           {std::pair{line.Find("run"), &run}, std::pair{line.Find("menu"), &menu}}) {
        // This also catches a run or menu that is not an object, since its name list would be
        // empty.
        ASSERT_EQ(object->Names(), *names);
        for (const auto& member : object->members) {
          EXPECT_EQ(member.second.type, Json::Type::Int) << member.first;
        }
      }
      const Json& slots = *line.Find("slots");
      // The count is fixed whatever the course holds: the floor in slot 0 and 39 more slots,
      // unused ones included.
      ASSERT_EQ(slots.items.size(), 40u);
      for (const Json& slot : slots.items) {
        ASSERT_EQ(slot.items.size(), 7u);
        for (const Json& field : slot.items) EXPECT_EQ(field.type, Json::Type::Int);
      }
      for (const Json& effect : line.Find("effects")->items) {
        EXPECT_EQ(effect.type, Json::Type::String);
        EXPECT_NE(std::find(effectFiles.begin(), effectFiles.end(), effect.text), effectFiles.end())
            << "an effect is named by its file alone: " << effect.text;
      }
      for (const Json& command : line.Find("music")->items) {
        EXPECT_TRUE(command.text == "start" || command.text == "stop") << command.text;
      }
      // Every title entry stops the music, the first one included.
      if (i == 0) {
        EXPECT_EQ(Strings(line.Find("music")), std::vector<std::string>{"stop"});
      }
    }
  }
}

// --- the title menu --------------------------------------------------------------------------

TEST_F(Replay, MenuWalksWrapOnBothPagesAndQuit) {
  // Page and cursor hold from this frame until the next step. Frames without a step must show the
  // previous values and make no sound, so the list describes the whole replay.
  struct Step {
    int64_t frame;
    const char* effect;
    int64_t page, cursor;  // after the key
  };
  struct Case {
    const char* script;
    size_t frames;  // the quitting frame is not presented
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"menu-walk.keys",
       115,
       {
           {9, SfxFile(Sfx::Cursor), 0, 1},   // Up from Starts wraps to End
           {19, SfxFile(Sfx::Cursor), 0, 0},  // Down from End wraps to Starts
           {29, SfxFile(Sfx::Decide), 1, 0},  // Z and Down together: only Z
           {39, SfxFile(Sfx::Cursor), 1, 3},  // Up from Easy wraps to Impossible
           {49, SfxFile(Sfx::Cursor), 1, 0},  // Down from Impossible wraps to Easy
           {59, SfxFile(Sfx::Cursor), 1, 1},  // Down held: every 9 frames
           {68, SfxFile(Sfx::Cursor), 1, 2},
           {77, SfxFile(Sfx::Cursor), 1, 3},
           {95, SfxFile(Sfx::Decide), 0, 0},  // X: back to Starts
           {105, SfxFile(Sfx::Cursor), 0, 1},
           // Z on End at 115 quits
       }},
      {"menu-cancel.keys",
       59,
       {
           {9, SfxFile(Sfx::Cursor), 0, 1},
           {19, SfxFile(Sfx::Cursor), 0, 0},
           {29, SfxFile(Sfx::Decide), 1, 0},
           {39, SfxFile(Sfx::Cursor), 1, 1},
           {49, SfxFile(Sfx::Decide), 0, 0},
           // X on the start page at 59 quits
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Session s = Play(c.script, kMenuSeed);
    ASSERT_EQ(s.frames.size(), c.frames);
    // The expected state, moved on by each step. It starts at page 0, cursor 0, which frames 0 to
    // 8 must show before the first key is taken at 9.
    int64_t page = 0, cursor = 0;
    auto step = c.steps.begin();
    for (const Frame& f : s.frames) {
      SCOPED_TRACE("frame " + std::to_string(f.frame));
      ASSERT_EQ(f.screen, "title");
      // The steps are in frame order, so one iterator keeps pace with the frames. A key taken a
      // frame late fails twice: the sound is missing here and then shows up where silence is
      // expected.
      if (step != c.steps.end() && step->frame == f.frame) {
        EXPECT_EQ(f.effects, std::vector<std::string>{step->effect});
        EXPECT_EQ(f.M("keyRepeat"), 1) << "accepting a key restarts the count";
        page = step->page;
        cursor = step->cursor;
        ++step;
      } else {
        EXPECT_EQ(f.effects, std::vector<std::string>{});
      }
      EXPECT_EQ(f.M("menuPage"), page);
      EXPECT_EQ(f.M("cursor"), cursor);
      EXPECT_EQ(f.M("startRequested"), 0);
      // Neither script starts a run, so the difficulty stays 0 even while the cursor walks over
      // the difficulty page.
      EXPECT_EQ(f.R("difficulty"), 0);
    }
    // A step whose frame was not met leaves the iterator short of the end, and the steps behind it
    // stay untested; this check reports that.
    EXPECT_TRUE(step == c.steps.end()) << "not every key was taken";
  }
}

// --- runs ------------------------------------------------------------------------------------

// The floor, and nothing else, in every slot.
bool FloorOnly(const Frame& f) {
  const Slot floor = {0, 240, 400, 400, kGround, 1, 0};
  // The emptiness check comes first because the next line starts at begin() + 1. Slot 0 is
  // compared in all seven numbers.
  if (f.slots.empty() || !(f.slots[0] == floor)) return false;
  // The kind is not compared, since a cleared slot keeps it.
  return std::all_of(f.slots.begin() + 1, f.slots.end(), [](const Slot& s) {
    return s.active == 0 && s.x == 0 && s.y == 0 && s.w == 0 && s.h == 0 && s.trigger == 0;
  });
}

// Slots 1-39 cleared, as in the pause between rounds (a cleared slot keeps its kind).
bool CourseCleared(const Frame& f) {
  // Here y is left out as well as the kind, so this asks less than FloorOnly. The frame must have
  // at least one slot, because the scan starts at the second.
  return std::all_of(f.slots.begin() + 1, f.slots.end(), [](const Slot& s) {
    return s.active == 0 && s.x == 0 && s.w == 0 && s.h == 0 && s.trigger == 0;
  });
}

// A round as the generator lays it out: obstacles waiting at x 400 in slots 1..n-1, triggers
// at multiples of 1000 / n, with n in [low, high].
void ExpectFreshRound(const Frame& f, int64_t low, int64_t high) {
  int64_t count = 0;
  while (count + 1 < 40 && f.slots[count + 1].trigger != 0) ++count;
  // The obstacles fill slots 1 to n - 1, so n is one more than the number counted. It is worked
  // out from the trace because the generator draws it within a range.
  const int64_t n = count + 1;
  EXPECT_GE(n, low);
  EXPECT_LE(n, high);
  for (int64_t i = 1; i <= count; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const Slot& s = f.slots[i];
    // The division drops the remainder before the multiplication. For n = 16 the spacing is 1000 /
    // 16 = 62, so slot 1 is triggered at 62 and slot 15 at 930, not at 937.
    EXPECT_EQ(s.trigger, i * (1000 / n));
    EXPECT_EQ(s.x, 400);
    EXPECT_EQ(s.active, 0);
    EXPECT_TRUE(s.kind == kBlock || s.kind == kBar);
    EXPECT_GE(s.w, 5);
    EXPECT_LE(s.w, 25);
    // A bar hangs from the top down to 235 and leaves 5 pixels above the floor at 240. A block
    // starts 10 to 40 pixels above the floor and reaches down to 300, the bottom edge of the
    // screen.
    if (s.kind == kBar) {
      EXPECT_EQ(s.y, 0);
      EXPECT_EQ(s.h, 235);
    } else {
      EXPECT_GE(s.y, 200);
      EXPECT_LE(s.y, 230);
      EXPECT_EQ(s.y + s.h, 300);
    }
  }
  for (int64_t i = n; i < 40; ++i) EXPECT_EQ(f.slots[i].active, 0) << "slot " << i;
}

TEST_F(Replay, MovesHopHeldJumpDoubleJumpSlideBlockAndTurbo) {
  const Session s = Play("moves.keys", kMovesSeed);
  // Frames 0 to 18 are the title. The fixed start matters because the numbers below count from it:
  // run frame r is trace frame 19 + r.
  ASSERT_EQ(s.RunStarts(), std::vector<size_t>{19});
  auto at = [&](int r) -> const Frame& { return s.At(19 + r); };
  // Each sound is paired with its run frame. Comparing the whole list also proves that no other
  // sound, such as a hit or an extra landing, was played in that stretch.
  auto effectsBetween = [&](int from, int to) {  // run frames from..to, inclusive
    std::vector<std::pair<int, std::string>> out;
    for (int r = from; r <= to; ++r) {
      for (const std::string& e : at(r).effects) out.emplace_back(r, e);
    }
    return out;
  };
  using Effects = std::vector<std::pair<int, std::string>>;

  EXPECT_EQ(at(0).music, std::vector<std::string>{"start"});
  EXPECT_EQ(at(0).R("difficulty"), 1);
  int runFrames = 0;
  for (const Frame& f : s.frames) {
    if (!f.InRun()) continue;
    ++runFrames;
    // Checked once for the whole run, so the parts below can take an overlap with an obstacle as
    // proof that it did no harm.
    EXPECT_EQ(f.R("lives"), 3) << "frame " << f.frame << ": nothing should touch the runner";
    EXPECT_EQ(f.R("hitPhase"), 0) << "frame " << f.frame;
    if (f.frame > 19) {
      EXPECT_EQ(f.music, std::vector<std::string>{}) << "frame " << f.frame;
    }
  }
  // Run frames 0 to 790; at(791) is therefore the first title frame after the run.
  EXPECT_EQ(runFrames, 791);

  {
    SCOPED_TRACE("tap: a low hop");
    // The first frame goes up 9 from 220, then the steps shrink by one each: 8, 7, 6 down to 0,
    // for a peak of 45 at y 175. The way down mirrors it, and the last 220 is the landing frame.
    const int64_t y[] = {211, 203, 196, 190, 185, 181, 178, 176, 175, 175,
                         176, 178, 181, 185, 190, 196, 203, 211, 220, 220};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(at(2 + i).R("runnerY"), y[i]) << "r " << 2 + i;
    EXPECT_EQ(at(2).R("jumpCount"), 1);
    EXPECT_EQ(at(3).R("riseCount"), 21) << "letting go ends the rise";
    EXPECT_EQ(at(21).R("runnerState"), kRunning);
    EXPECT_EQ(at(21).R("jumpCount"), 0);
    EXPECT_EQ(effectsBetween(0, 24), (Effects{{2, SfxFile(Sfx::Jump)}, {21, SfxFile(Sfx::Land)}}));
  }
  {
    SCOPED_TRACE("Z held: 9 up, then 16 frames of 5 up, peak 99 above the floor");
    EXPECT_EQ(at(25).R("runnerY"), 211);
    for (int k = 1; k <= 16; ++k) {
      // After the first 9, sixteen steps of 5 bring the runner to 211 - 80 = 131 at run frame 41,
      // which is 89 above the floor. The remaining 10 of the 99 come after the held rise is over.
      EXPECT_EQ(at(25 + k).R("runnerY"), 211 - 5 * k) << "r " << 25 + k;
      EXPECT_EQ(at(25 + k).R("riseCount"), k);
    }
    int64_t top = 220;
    for (int r = 25; r < 61; ++r) top = std::min(top, at(r).R("runnerY"));
    EXPECT_EQ(top, 220 - 99);
    EXPECT_EQ(effectsBetween(25, 65),
              (Effects{{25, SfxFile(Sfx::Jump)}, {61, SfxFile(Sfx::Land)}}));
  }
  {
    SCOPED_TRACE("double jump");
    // The frame before the second jump has to show the latch released.
    EXPECT_EQ(at(69).R("jumpLatch"), 0);
    EXPECT_EQ(at(70).R("jumpCount"), 2);
    EXPECT_EQ(at(70).R("verticalSpeed"), 9);
    // Measured from the frame before, so the check does not depend on how high the first jump had
    // come.
    EXPECT_EQ(at(70).R("runnerY"), at(69).R("runnerY") - 9) << "the second jump at full strength";
    EXPECT_EQ(
        effectsBetween(66, 125),
        (Effects{{66, SfxFile(Sfx::Jump)}, {70, SfxFile(Sfx::Jump)}, {92, SfxFile(Sfx::Land)}}));
  }
  {
    SCOPED_TRACE("slide under a bar");
    EXPECT_EQ(effectsBetween(126, 179), (Effects{{126, SfxFile(Sfx::Slide)}}));
    // Overlapping ignores height, so this counts the frames in which a bar was over the runner's
    // width. Without it the slide could pass the test with no bar anywhere near.
    int barOverhead = 0;
    for (int k = 0; k < 25; ++k) {
      EXPECT_EQ(at(126 + k).R("runnerState"), kSliding);
      EXPECT_EQ(at(126 + k).R("slideTimer"), k + 1);
      barOverhead += at(126 + k).Overlapping(kBar);
    }
    EXPECT_GT(barOverhead, 5) << "the bar should pass over the sliding runner";
    // The timer reads 1 to 25 over run frames 126 to 150, so 151 is the first frame back on the
    // feet.
    EXPECT_EQ(at(151).R("runnerState"), kRunning);
    EXPECT_EQ(at(151).R("slideTimer"), 0);
    EXPECT_EQ(at(151).R("animFrame"), 1);
  }
  {
    SCOPED_TRACE("standing on a block");
    const Frame& landed = at(193);
    EXPECT_EQ(landed.Overlapping(kBlock), 1);
    // The same span test as in Overlapping, written out for a runner at 60, because the block
    // itself is needed for its y. The check above makes the match unique.
    const auto block = std::find_if(landed.slots.begin(), landed.slots.end(), [](const Slot& b) {
      return b.active && b.kind == kBlock && b.x < 90 && b.x + b.w > 60;
    });
    ASSERT_NE(block, landed.slots.end());
    // The runner stands one pixel above the landing height: block top - 21 against block top - 20
    // here, and 220 against 221 on the floor further down.
    EXPECT_EQ(landed.R("runnerY"), block->y - 21);
    EXPECT_EQ(landed.R("landingHeight"), block->y - 20);
    for (int r = 193; r <= 202; ++r) {
      EXPECT_EQ(at(r).R("runnerState"), kRunning) << "r " << r;
      // The iterator still points into frame 193. The block slides on under the runner in later
      // frames, but the height it was landed on stays the reference.
      EXPECT_EQ(at(r).R("runnerY"), block->y - 21) << "r " << r;
    }
    // The block moves on: walking off it counts as the first jump.
    EXPECT_EQ(at(203).R("runnerState"), kAirborne);
    EXPECT_EQ(at(203).R("jumpCount"), 1);
    EXPECT_EQ(at(203).R("landingHeight"), 221);
    EXPECT_EQ(at(211).R("runnerY"), 220);
    EXPECT_EQ(
        effectsBetween(180, 214),
        (Effects{{180, SfxFile(Sfx::Jump)}, {193, SfxFile(Sfx::Land)}, {211, SfxFile(Sfx::Land)}}));
  }
  // Declared outside the blocks because the turbo part finds it and the pause part starts from it.
  int roundEnd = 0;  // first frame of the pause
  {
    SCOPED_TRACE("turbo");
    EXPECT_EQ(at(215).effects, std::vector<std::string>{SfxFile(Sfx::Turbo)});
    EXPECT_EQ(at(215).R("turboStock"), 1);
    EXPECT_EQ(at(215).R("scoreFrozen"), 1);
    int obstaclesPassedThrough = 0;
    int r = 215;
    // Runs until the round number changes. The first pass compares with run frame 214, so the very
    // first turbo frame must already add 4 to distance and score.
    for (; at(r).R("round") == 1; ++r) {
      EXPECT_EQ(at(r).R("runnerState"), kTurbo) << "r " << r;
      EXPECT_EQ(at(r).R("distance") - at(r - 1).R("distance"), 4) << "r " << r;
      EXPECT_EQ(at(r).R("score") - at(r - 1).R("score"), 4) << "r " << r;
      obstaclesPassedThrough += at(r).Overlapping(kBlock) + at(r).Overlapping(kBar);
    }
    EXPECT_GT(obstaclesPassedThrough, 0) << "turbo should run through something untouched";
    roundEnd = r;
  }
  {
    SCOPED_TRACE("the pause and round 2");
    EXPECT_EQ(roundEnd, 437);
    const Frame& first = at(roundEnd);
    EXPECT_GT(at(roundEnd - 1).R("distance"), 1100);
    EXPECT_EQ(first.R("runnerState"), kRunning) << "the round's end ends the turbo";
    EXPECT_EQ(first.R("round"), 2);
    EXPECT_EQ(first.R("roundAdvanced"), 1);
    // One point and not the 4 of a turbo frame: the turbo has ended before this frame is counted.
    EXPECT_EQ(first.R("score"), at(roundEnd - 1).R("score") + 1) << "the frame's point, once";
    int r = roundEnd;
    // The pause is told by the distance, which runs on past 1100 up to 1446 while the score stands
    // still. It covers run frames 437 to 779, 343 in all.
    for (; at(r).R("distance") > 1100; ++r) {
      EXPECT_TRUE(CourseCleared(at(r))) << "r " << r;
      EXPECT_EQ(at(r).R("score"), first.R("score")) << "r " << r;
    }
    EXPECT_EQ(r, 780);
    EXPECT_EQ(at(r - 1).R("distance"), 1446);
    const Frame& next = at(r);
    EXPECT_EQ(next.R("distance"), 1);
    // The frozen score jumps by 501 in one frame: 500 for the round and the point of the new
    // round's first frame.
    EXPECT_EQ(next.R("score"), first.R("score") + 500 + 1);
    EXPECT_EQ(next.R("roundAdvanced"), 0);
    EXPECT_EQ(next.R("scoreFrozen"), 0);
    ExpectFreshRound(next, 16, 19);  // Easy: 14-17 obstacles, plus 2 in round 2
  }
  {
    SCOPED_TRACE("Escape, then the title");
    EXPECT_EQ(at(790).R("runEnding"), 1);
    EXPECT_EQ(at(790).R("musicPlaying"), 1) << "the music plays on until the title";
    EXPECT_EQ(at(791).screen, "title");
    EXPECT_EQ(at(791).music, std::vector<std::string>{"stop"});
    EXPECT_EQ(at(791).R("highScore"), at(790).R("score"));
    // 19 title frames, 791 run frames and 8 more title frames make 818. The ninth takes the X and
    // quits, and a quitting frame is not written to the trace.
    EXPECT_EQ(s.frames.size(), 19u + 791 + 8) << "X is taken on the ninth title frame";
  }
}

TEST_F(Replay, LosingEveryLifeFreezesTheCourseAndReturnsToTheTitle) {
  const Session s = Play("game-over.keys", kGameOverSeed);
  ASSERT_EQ(s.RunStarts(), std::vector<size_t>{28});
  // The hits are found by their sound and not by fixed frame numbers, so the checks that follow
  // are all relative to the moment of contact.
  std::vector<size_t> hits;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    if (s.At(i).Played(SfxFile(Sfx::Hit))) hits.push_back(i);
  }
  ASSERT_EQ(hits.size(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE("hit " + std::to_string(n + 1));
    const Frame& before = s.At(hits[n] - 1);
    const Frame& hit = s.At(hits[n]);
    // Starting from three lives, the hits must leave 2, 1 and 0.
    EXPECT_EQ(hit.R("lives"), 2 - static_cast<int64_t>(n)) << "the life goes on contact";
    EXPECT_EQ(hit.R("hitPhase"), 1);
    EXPECT_EQ(hit.R("hitTimer"), 1);
    EXPECT_EQ(hit.R("runnerX"), before.R("runnerX") - 8);
    EXPECT_EQ(hit.R("runnerY"), before.R("runnerY") - 8);
    // The hit frame and these 199 make 200 frames of flight in phase 1, with the runner rising in
    // each one.
    for (size_t i = hits[n] + 1; i < hits[n] + 200; ++i) {
      EXPECT_EQ(s.At(i).R("hitPhase"), 1) << "frame " << i;
      EXPECT_EQ(s.At(i).R("lives"), hit.R("lives")) << "frame " << i;
      EXPECT_LT(s.At(i).R("runnerY"), s.At(i - 1).R("runnerY")) << "frame " << i;
    }
    // The third hit takes the last life, so it has no return to check; the part after the loop
    // covers it.
    if (n < 2) {
      // The 201st frame of the flight brings the runner back.
      const Frame& back = s.At(hits[n] + 200);
      EXPECT_EQ(back.effects, std::vector<std::string>{SfxFile(Sfx::Land)});
      EXPECT_EQ(back.R("hitPhase"), 2);
      EXPECT_EQ(back.R("runnerX"), 60);
      EXPECT_EQ(back.R("runnerY"), 220);
    }
  }

  const size_t last = hits[2];
  const Frame& fatal = s.At(last);
  EXPECT_EQ(fatal.R("gameOver"), 0) << "game over shows from the next frame";
  EXPECT_EQ(fatal.R("musicWanted"), 1);
  // The slots are compared with this first game-over frame, while distance and score are compared
  // with the fatal frame, so neither may gain anything after the hit.
  const Frame& frozen = s.At(last + 1);
  int gameOverFrames = 0;
  for (size_t i = last + 1; i <= last + 200; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Frame& f = s.At(i);
    // An ASSERT, because once the run is over the remaining frames belong to the title and the
    // checks below would fail one after another.
    ASSERT_TRUE(f.InRun());
    gameOverFrames += f.R("gameOver") == 1;
    EXPECT_EQ(f.R("courseStopped"), 1);
    EXPECT_EQ(f.R("scoreFrozen"), 1);
    EXPECT_EQ(f.R("musicWanted"), 0);
    EXPECT_TRUE(f.slots == frozen.slots) << "the course moves after game over";
    EXPECT_EQ(f.R("distance"), fatal.R("distance"));
    EXPECT_EQ(f.R("score"), fatal.R("score"));
    EXPECT_EQ(f.effects, std::vector<std::string>{}) << "no sound, and no coming back";
    // The run is marked as ending on the last of the 200 frames and on none before it.
    EXPECT_EQ(f.R("runEnding"), i == last + 200 ? 1 : 0);
  }
  EXPECT_EQ(gameOverFrames, 200);
  // The music follows one frame behind the wish: wanted drops to 0 on last + 1 while it still
  // plays, and the stop command comes on last + 2.
  EXPECT_EQ(frozen.music, std::vector<std::string>{});
  EXPECT_EQ(frozen.R("musicPlaying"), 1);
  EXPECT_EQ(s.At(last + 2).music, std::vector<std::string>{"stop"});
  EXPECT_EQ(s.At(last + 2).R("musicPlaying"), 0);
  // A return to the course would have set x to 60, as after the first two hits.
  EXPECT_NE(s.At(last + 200).R("runnerX"), 60) << "the runner is not brought back";

  const Frame& title = s.At(last + 201);
  EXPECT_EQ(title.screen, "title");
  // The title gives its stop command although the music has already been stopped during game over.
  EXPECT_EQ(title.music, std::vector<std::string>{"stop"});
  EXPECT_EQ(title.effects, std::vector<std::string>{});
  EXPECT_EQ(title.R("lives"), 3);
  EXPECT_EQ(title.R("gameOver"), 0);
  EXPECT_EQ(title.R("courseStopped"), 0);
  EXPECT_EQ(title.R("score"), 0);
  // The score itself is back to 0 here; what the run earned survives as the high score.
  EXPECT_EQ(title.R("highScore"), fatal.R("score"));
  EXPECT_TRUE(FloorOnly(title));
  EXPECT_EQ(title.M("menuPage"), 0);
  // X is held from before the run ended; the title takes it on its ninth frame.
  EXPECT_EQ(s.frames.size(), last + 201 + 8);
}

TEST_F(Replay, EscapeInThePauseThenANewRunStartsAtRoundOne) {
  const Session s = Play("escape-in-pause.keys", kEscapeSeed);
  const std::vector<size_t> starts = s.RunStarts();
  ASSERT_EQ(starts.size(), 2u);
  // Carries the first run's final score into the second pass, which expects it as the high score.
  // It has to live outside the loop for that.
  int64_t firstScore = 0;
  for (size_t run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const size_t start = starts[run];
    const Frame& first = s.At(start);
    // The first run is on Hard, which the trace numbers 3, the second on Easy, numbered 1.
    EXPECT_EQ(first.R("difficulty"), run == 0 ? 3 : 1);
    EXPECT_EQ(first.R("round"), 1);
    EXPECT_EQ(first.R("roundAdvanced"), 0);
    EXPECT_EQ(first.R("distance"), 1);
    EXPECT_EQ(first.R("lives"), 3);
    EXPECT_EQ(first.R("runnerX"), 60);
    EXPECT_EQ(first.R("runnerY"), 220);
    EXPECT_EQ(first.music, std::vector<std::string>{"start"});
    if (run == 1) {
      EXPECT_EQ(first.R("highScore"), firstScore);
    }
    // Space is held from the first frame: at distance 0 it does nothing, then turbo at once.
    EXPECT_EQ(first.R("runnerState"), kRunning);
    EXPECT_EQ(first.R("turboStock"), 2);
    EXPECT_EQ(first.effects, std::vector<std::string>{});
    EXPECT_EQ(s.At(start + 1).R("runnerState"), kTurbo);
    EXPECT_EQ(s.At(start + 1).R("turboStock"), 1);
    EXPECT_EQ(s.At(start + 1).effects, std::vector<std::string>{SfxFile(Sfx::Turbo)});

    // Both searches have no upper bound of their own: this one finds the first frame of the pause,
    // and the next one goes on from there to the frame in which Escape ends the run.
    size_t i = start;
    while (s.At(i).R("round") == 1) ++i;
    EXPECT_GT(s.At(i - 1).R("distance"), 1100);
    EXPECT_EQ(s.At(i).R("round"), 2) << "the first pause of every run advances to round 2";
    size_t end = i;
    while (s.At(end).R("runEnding") == 0) ++end;
    const Frame& escape = s.At(end);
    SCOPED_TRACE("Escape at frame " + std::to_string(escape.frame));
    // These are the limits of the pause. A distance outside them would mean that the script
    // pressed Escape during play and tested something else.
    EXPECT_GE(escape.R("distance"), 1101);
    EXPECT_LE(escape.R("distance"), 1446);
    EXPECT_EQ(escape.R("round"), 2);
    EXPECT_EQ(escape.R("roundAdvanced"), 1);
    EXPECT_TRUE(CourseCleared(escape));
    EXPECT_EQ(escape.R("musicPlaying"), 1);
    const Frame& title = s.At(end + 1);
    EXPECT_EQ(title.screen, "title");
    EXPECT_EQ(title.music, std::vector<std::string>{"stop"});
    // The title must already show fresh values. A leftover round or roundAdvanced would carry the
    // interrupted pause into the next run.
    EXPECT_EQ(title.R("round"), 1);
    EXPECT_EQ(title.R("roundAdvanced"), 0);
    EXPECT_EQ(title.R("distance"), 0);
    EXPECT_EQ(title.R("turboStock"), 2);
    EXPECT_EQ(title.R("scoreFrozen"), 0);
    EXPECT_TRUE(FloorOnly(title));
    firstScore = escape.R("score");
  }
  EXPECT_EQ(s.frames.back().screen, "title");
}

// --- the high-score file ---------------------------------------------------------------------

int32_t StoredScore(const fs::path& dir) {
  // The file is four bytes, lowest first, put together by shifts so that the byte order of the
  // machine plays no part. The bytes 40 42 0F 00 give 64 + 16,896 + 983,040 = 1,000,000.
  const std::string bytes = ReadFile(dir / kDataFolder / kHighScoreName);
  EXPECT_EQ(bytes.size(), 4u);
  uint32_t value = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
    // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended, which
    // would set the bits of the higher bytes as well.
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return static_cast<int32_t>(value);
}

TEST_F(Replay, HighScoreIsSavedAfterARunAndReadOnTheNextLaunch) {
  const fs::path dir = NewFolder();
  const Session played = Play("moves.keys", kMovesSeed, dir);
  // The maximum over the whole trace is taken, since the last frames are title frames and need not
  // hold the run's score.
  int64_t best = 0;
  for (const Frame& f : played.frames) best = std::max(best, f.R("score"));
  ASSERT_GT(best, 1000);
  EXPECT_EQ(StoredScore(dir), best);

  const Session next = Play("menu-cancel.keys", kMenuSeed, dir);
  EXPECT_EQ(next.At(0).R("highScore"), best) << "read at start-up";
  // A session without a run must leave the stored score as it was.
  EXPECT_EQ(StoredScore(dir), best);

  // A stored score no run has reached is shown from the first frame and kept.
  {
    // The braces around the stream close it, and so flush the file, before the simulator is
    // started again.
    std::ofstream out(dir / kDataFolder / kHighScoreName, std::ios::binary);
    // The length is given because the last byte is zero; written as a plain C string, the data
    // would end after three bytes.
    out.write("\x40\x42\x0F\x00", 4);  // 1,000,000
  }
  const Session beaten = Play("moves.keys", kMovesSeed, dir);
  // Frame 19 is the first frame of the run, so this shows that starting a run keeps the stored
  // score.
  EXPECT_EQ(beaten.At(19).R("highScore"), 1'000'000);
  EXPECT_EQ(beaten.frames.back().R("highScore"), 1'000'000);
  EXPECT_EQ(StoredScore(dir), 1'000'000);
}

// --- pictures --------------------------------------------------------------------------------

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// An image as 32-bit ARGB, or null when the file is absent or unreadable.
SurfacePtr LoadPicture(const fs::path& file) {
  SurfacePtr none(nullptr, SDL_FreeSurface);
  if (!fs::exists(file)) return none;
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return none;
  // Whatever format the file has, the pixels come out as 32 bits each, which is what Pixel relies
  // on. A failed conversion gives null, and the callers assert on that.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  return SurfacePtr(converted, SDL_FreeSurface);
}

uint32_t Pixel(const SDL_Surface* s, int x, int y) {
  // The pitch is in bytes and can be larger than the width times 4, so the row is found by byte
  // arithmetic before the cast. x and y must lie inside the picture.
  const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
  // Alpha is masked off, so a see-through black pixel and a solid black one both read as 0. The
  // tests below use 0 as "black or see-through".
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// Pixels in [x0, x1) x [y0, y1) for which `test` holds.
int Count(int x0, int y0, int x1, int y1, const std::function<bool(int, int)>& test) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += test(x, y);
  }
  return n;
}

std::string ShotName(int frame) {
  char name[32];
  // Padding to six digits gives frame-000010.png for frame 10 and makes the alphabetical order of
  // the names the same as the frame order.
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

// What the pictures show is told apart from the black screen by the game's own pictures in
// deta/, read here the same way the game reads them.
TEST_F(Replay, PicturesShowTheTitleTheFloorTheHeadsUpTextAndTheRunner) {
  const fs::path deta = kRepo / "deta";
  const SurfacePtr titlePicture = LoadPicture(deta / PictureOf(Picture::Title).name);
  const SurfacePtr background = LoadPicture(deta / PictureOf(Picture::Background).name);
  ASSERT_TRUE(titlePicture) << PictureOf(Picture::Title).name;
  ASSERT_TRUE(background) << PictureOf(Picture::Background).name;
  // No pixel is compared with the run sheet; it just has to be there for the runner to be drawn.
  ASSERT_TRUE(fs::exists(deta / PictureOf(Picture::RunSheet).name));

  const fs::path dir = NewFolder();
  // 121 frames are numbers 0 to 120, so the last one is due for a picture too.
  const Session s =
      Play("moves.keys", kMovesSeed, dir, "--frames 121 --shots shots --shot-every 10");
  ASSERT_EQ(s.frames.size(), 121u);

  std::vector<std::string> shots;
  for (const auto& entry : fs::directory_iterator(dir / "shots")) {
    shots.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(shots.begin(), shots.end());
  std::vector<std::string> expected;
  for (int k = 0; k <= 120; k += 10) expected.push_back(ShotName(k));
  EXPECT_EQ(shots, expected) << "every 10th frame, and only those";

  {
    SCOPED_TRACE("frame 10: the difficulty page");
    ASSERT_EQ(s.At(10).screen, "title");
    const SurfacePtr shot = LoadPicture(dir / "shots" / ShotName(10));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->w, 400);
    ASSERT_EQ(shot->h, 300);
    auto picture = [&](int x, int y) { return Pixel(titlePicture.get(), x, y); };
    auto shown = [&](int x, int y) { return Pixel(shot.get(), x, y); };
    // Above the menu lines the frame is the picture wherever the picture is not see-through.
    EXPECT_EQ(
        Count(0, 0, 400, 215,
              [&](int x, int y) { return picture(x, y) != 0 && shown(x, y) != picture(x, y); }),
        0);
    // The menu lines and the cursor mark, drawn over the picture in black from (100, 220).
    EXPECT_GT(Count(100, 220, 260, 300,
                    [&](int x, int y) { return picture(x, y) != 0 && shown(x, y) == 0; }),
              200);
  }
  {
    SCOPED_TRACE("frame 120: running on the floor");
    const Frame& f = s.At(120);
    ASSERT_TRUE(f.InRun());
    // Frame 120 is run frame 101, after the landing at 92 and before the slide at 126. The
    // position is asserted because the rectangle checked below is fixed at (60, 220).
    ASSERT_EQ(f.R("runnerX"), 60);
    ASSERT_EQ(f.R("runnerY"), 220);
    const SurfacePtr shot = LoadPicture(dir / "shots" / ShotName(120));
    ASSERT_TRUE(shot);
    auto shown = [&](int x, int y) { return Pixel(shot.get(), x, y); };
    auto back = [&](int x, int y) { return Pixel(background.get(), x, y); };
    EXPECT_EQ(Count(0, 240, 400, 300, [&](int x, int y) { return shown(x, y) != 0; }), 0)
        << "the floor paints the bottom 60 rows black";
    EXPECT_EQ(shown(399, 0), back(399, 0)) << "the background is drawn at (0, 0)";
    EXPECT_GT(
        Count(0, 40, 100, 95, [&](int x, int y) { return back(x, y) != 0 && shown(x, y) == 0; }),
        200)
        << "Score, HighScore and Round in black at the top left";
    // The rectangle holds 30 x 20 = 600 pixels. More than 100 have to differ from the background,
    // which leaves room for the see-through parts of the runner.
    EXPECT_GT(Count(60, 220, 90, 240, [&](int x, int y) { return shown(x, y) != back(x, y); }), 100)
        << "the runner at (60, 220)";
  }
}

TEST_F(Replay, GameOverPictureStaysInFrontOfTheFrozenRun) {
  const SurfacePtr picture = LoadPicture(kRepo / kDataFolder / PictureOf(Picture::GameOver).name);
  ASSERT_TRUE(picture) << PictureOf(Picture::GameOver).name;
  const fs::path dir = NewFolder();
  const Session s =
      Play("game-over.keys", kGameOverSeed, dir, "--frames 901 --shots shots --shot-every 900");
  // Frame 900 must fall within game over, or the picture taken there says nothing about this case.
  ASSERT_EQ(s.At(900).R("gameOver"), 1);
  const SurfacePtr shot = LoadPicture(dir / "shots" / ShotName(900));
  ASSERT_TRUE(shot);
  // Drawn with its black see-through, behind the course objects (filled w + 1 wide in black)
  // and the stock icons (top left).
  const Frame& f = s.At(900);
  // An object at x 100 with w 25 covers columns 100 to 125, 26 in all. Kinds with another look
  // than Box are passed over.
  auto underCourse = [&](int x, int y) {
    return std::any_of(f.slots.begin(), f.slots.end(), [&](const Slot& c) {
      return c.active && TraitsOf(static_cast<SlotKind>(c.kind)).look == SlotLook::Box &&
             c.x <= x && x < c.x + c.w + 1 && c.y <= y && y < c.y + c.h;
    });
  };
  int shown = 0, covered = 0, wrong = 0;
  for (int y = 0; y < std::min(300, picture->h); ++y) {
    for (int x = 0; x < std::min(400, picture->w); ++x) {
      const uint32_t want = Pixel(picture.get(), x, y);
      // Black pixels of the picture are see-through and tell nothing, and the stock icons cover
      // the top left 144 x 36. What remains has a colour, so a black pixel in the shot can be put
      // down to an object in front.
      if (want == 0 || (x < 144 && y < 36)) continue;
      const uint32_t got = Pixel(shot.get(), x, y);
      if (underCourse(x, y)) {
        covered += got == 0;
        wrong += got != 0;
      } else {
        shown += got == want;
        wrong += got != want;
      }
    }
  }
  // The three counts work together: no pixel may differ from what its place calls for, and the two
  // below make sure that enough pixels of both sorts were looked at for that to mean something.
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(covered, 0) << "a bar or block stands in front of the picture";
  EXPECT_GT(shown, 10000);
}

}  // namespace
