#include "shell/screens/screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/key_codes.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/screens/player.h"
#include "shell/screens/screens_pad.h"
#include "shell/session/folders.h"
#include "shell/session/launch.h"
#include "tests/support.h"

namespace {

constexpr uint32_t Z = kKeyZ, X = kKeyX, Up = kKeyUp, Down = kKeyDown, Left = kKeyLeft,
                   Right = kKeyRight, P = kPressPause;
constexpr int32_t kSpace = 44, kZ = 29;  // SDL's scancodes
constexpr int32_t kPadA = 0;

struct Press {
  uint32_t pressed;
  RawPress raw = {0, 0};
};

struct Walk {
  const char* name;
  Page open;
  bool inRun;
  std::vector<Press> presses;
  Page page;  // where it ends
  int32_t cursor;
  bool resume;
  bool endRun;
};

TEST(Screens, WalkedWithTheGameKeys) {
  const std::vector<Walk> walks = {
      {"resume", Page::Pause, true, {{Z}}, Page::None, 0, true, false},
      {"back resumes", Page::Pause, true, {{X}}, Page::None, 0, true, false},
      {"the pause key closes all",
       Page::Pause,
       true,
       {{Down}, {Z}, {Down}, {P}},
       Page::None,
       0,
       true,
       false},
      {"end run", Page::Pause, true, {{Down}, {Down}, {Down}, {Z}}, Page::None, 0, true, true},
      {"up wraps to end run", Page::Pause, true, {{Up}}, Page::Pause, 3, false, false},
      {"settings go back to the pause",
       Page::Pause,
       true,
       {{Down}, {Z}, {X}},
       Page::Pause,
       1,
       false,
       false},
      {"controls go back to the pause",
       Page::Pause,
       true,
       {{Down}, {Down}, {Z}, {Z}},
       Page::Pause,
       2,
       false,
       false},
      {"settings on the title close", Page::Settings, false, {{X}}, Page::None, 0, true, false},
      {"controls from the settings go back there",
       Page::Settings,
       false,
       {{Down}, {Down}, {Down}, {Down}, {Down}, {Down}, {Down}, {Down}, {Down}, {Down}, {Z}, {X}},
       Page::Settings,
       10,
       false,
       false},
      {"keys page and back",
       Page::Settings,
       false,
       {{Up}, {Up}, {Up}, {Z}, {Up}, {Z}},
       Page::Settings,
       9,
       false,
       false},
      {"F1 on the title, then back", Page::Controls, false, {{X}}, Page::None, 0, true, false},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    Screens screens;
    Settings settings;
    OpenScreen(screens, walk.open, walk.inRun);
    ScreenOutcome last{};
    bool resumed = false;
    for (const Press& press : walk.presses) {
      last = PressOnScreens(screens, settings, press.pressed, press.raw);
      resumed = resumed || last.resume;
    }
    EXPECT_EQ(screens.page, walk.page);
    if (walk.page != Page::None) {
      EXPECT_EQ(screens.cursor, walk.cursor);
    }
    EXPECT_EQ(resumed, walk.resume);
    EXPECT_EQ(last.endRun, walk.endRun);
    EXPECT_EQ(settings, Settings{}) << "walking changed a setting";
  }
}

TEST(Screens, SettingsChangeWithinTheirRanges) {
  Screens screens;
  Settings settings;
  OpenScreen(screens, Page::Settings, false);
  ScreenOutcome outcome = PressOnScreens(screens, settings, Right, {});
  EXPECT_EQ(settings.musicVolume, kMaxVolume) << "already the loudest";
  for (int32_t i = 0; i < 12; ++i) outcome = PressOnScreens(screens, settings, Left, {});
  EXPECT_EQ(settings.musicVolume, 0);
  EXPECT_TRUE(outcome.changed);
  EXPECT_TRUE(outcome.previewMusic);
  PressOnScreens(screens, settings, Down, {});
  outcome = PressOnScreens(screens, settings, Left, {});
  EXPECT_EQ(settings.effectsVolume, kMaxVolume - 1);
  EXPECT_GE(outcome.previewSfx, 0) << "an effect is heard at its new volume";
  PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Z, {});
  EXPECT_TRUE(settings.mute);
  PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Left, {});
  EXPECT_EQ(settings.scale, 0) << "largest is the smallest choice";
  for (int32_t i = 0; i < kMaxScale + 3; ++i) PressOnScreens(screens, settings, Right, {});
  EXPECT_EQ(settings.scale, kMaxScale);
  PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Right, {});
  EXPECT_TRUE(settings.fullscreen);
  PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Z, {});
  EXPECT_TRUE(settings.fillScreen);
}

// The keys page: Jump's first key, then Space pressed; Space leaves Turbo, which takes Z.
// The footers name the keys the player bound, not the defaults: the key a screen really takes.
TEST(Screens, FootersNameTheBoundKeys) {
  Settings rebound;
  // Space chooses (Z goes to turbo), Back has no key at all, Left and Right stay.
  ASSERT_TRUE(Bind(rebound.bindings, Device::Keyboard, 1, 0, kSpace));
  Unbind(rebound.bindings, Device::Keyboard, 2, 0);
  // On the pad: Y chooses, Back has no button.
  ASSERT_TRUE(Bind(rebound.bindings, Device::Pad, 1, 0, kButtonY));
  Unbind(rebound.bindings, Device::Pad, 2, 0);
  const char* const kSettingsFooter = "{1}: choose  {6}/{7}: change  {2}: back";
  struct Case {
    const Settings& settings;
    const char* text;
    int32_t size;
    const char* shown;
    bool pad = false;
  };
  const Settings defaults;
  const Case cases[] = {
      {defaults, kSettingsFooter, 96, "Z: choose  Left/Right: change  X: back"},
      {rebound, kSettingsFooter, 96, "Space: choose  Left/Right: change  -: back"},
      {rebound, "{1} or {2}: back   {p}: resume", 96, "Space or -: back   P: resume"},
      {defaults, "{9} {x} {1", 96, "{9} {x} {1"},  // not an action: left as written
      {rebound, kSettingsFooter, 9, "Space: c"},   // cut to fit, ended
      {rebound, kSettingsFooter, 3, "Sp"},
      {defaults, kSettingsFooter, 96, "A: choose  left/right: change  B: back", true},
      {rebound, kSettingsFooter, 96, "Y: choose  left/right: change  -: back", true},
  };
  for (const Case& c : cases) {
    char out[96];
    FooterText(c.settings, c.text, out, c.size, c.pad);
    EXPECT_STREQ(out, c.shown) << c.text << " in " << c.size << (c.pad ? " on a pad" : "");
  }
}

TEST(Screens, BindingAKeyInUseSwapsIt) {
  Screens screens;
  Settings settings;
  OpenScreen(screens, Page::Settings, false);
  for (int32_t i = 0; i < 9; ++i) PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Z, {});
  ASSERT_EQ(screens.page, Page::Keys);
  PressOnScreens(screens, settings, Down, {});  // Jump
  // The Z that starts the wait is not the key chosen.
  PressOnScreens(screens, settings, Z, RawPress{1, kZ});
  EXPECT_EQ(screens.waiting, 1);
  EXPECT_EQ(settings.bindings, DefaultBindings());
  // A pad button in a keyboard column, or the pause key, changes nothing.
  PressOnScreens(screens, settings, 0, RawPress{2, kPadA});
  EXPECT_EQ(screens.waiting, 0);
  PressOnScreens(screens, settings, Z, {});
  PressOnScreens(screens, settings, P, RawPress{1, 19});
  EXPECT_EQ(settings.bindings, DefaultBindings());
  EXPECT_EQ(screens.page, Page::Keys) << "the pause key only cancels the wait";
  PressOnScreens(screens, settings, Z, {});
  const ScreenOutcome outcome = PressOnScreens(screens, settings, 0, RawPress{1, kSpace});
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(settings.bindings.keys[1][0], kSpace);
  EXPECT_EQ(settings.bindings.keys[3][0], kZ);
  // Reset to defaults, two lines below Right.
  for (int32_t i = 0; i < 7; ++i) PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Z, {});
  EXPECT_EQ(settings.bindings, DefaultBindings());
}

constexpr int32_t kX = 27, kReturn = 40, kF1 = 58, kO = 18, kPauseKey = 72;
constexpr int32_t kPadB = 1;

// Opens the keys page with its cursor on `action`.
void OpenKeys(Screens& screens, Settings& settings, int32_t action) {
  OpenScreen(screens, Page::Settings, false);
  for (int32_t i = 0; i < 9; ++i) PressOnScreens(screens, settings, Down, {});
  PressOnScreens(screens, settings, Z, {});
  ASSERT_EQ(screens.page, Page::Keys);
  for (int32_t i = 0; i < action; ++i) PressOnScreens(screens, settings, Down, {});
}

std::string Footer(const Screens& screens, const Settings& settings, bool pad = false) {
  char text[96];
  PageFooter(screens, settings, text, sizeof text, pad);
  return text;
}
std::string Note(const Screens& screens, const Settings& settings) {
  char text[96];
  PageNote(screens, settings, text, sizeof text);
  return text;
}

// Jump onto X hands Back the Z: the menus would then choose with X and go back with Z. That
// waits, saying so in the new keys, for X; any other press (the old habit's Z, the pause key, a
// key bound to nothing) drops it and leaves every key where it was.
TEST(Screens, ABindingThatMovesTheMenusKeysWaitsForTheNewChooseKey) {
  const Bindings defaults = DefaultBindings();
  const RawPress drops[] = {{1, kZ}, {1, 19}, {1, 4}, {2, kPadB}};
  for (const RawPress drop : drops) {
    Screens screens;
    Settings settings;
    OpenKeys(screens, settings, 1);
    PressOnScreens(screens, settings, Z, {});
    const ScreenOutcome bound = PressOnScreens(screens, settings, X, RawPress{1, kX});
    EXPECT_FALSE(bound.changed);
    EXPECT_EQ(settings.bindings, defaults) << "nothing counts before it is kept";
    ASSERT_EQ(screens.confirming, 1);
    EXPECT_EQ(Note(screens, settings), "Now X chooses and Z goes back.");
    EXPECT_EQ(Footer(screens, settings), "X: keep these keys   any other key: undo");
    const uint32_t pressed = drop.device == 1 ? KeyPresses(defaults, drop.code) : X;
    const ScreenOutcome dropped = PressOnScreens(screens, settings, pressed, drop);
    EXPECT_FALSE(dropped.changed) << drop.device << " " << drop.code;
    EXPECT_EQ(settings.bindings, defaults);
    EXPECT_EQ(screens.page, Page::Keys) << "the pause key only drops it";
    EXPECT_EQ(screens.confirming, 0);
    EXPECT_EQ(Note(screens, settings), "");
  }
  Screens screens;
  Settings settings;
  OpenKeys(screens, settings, 1);
  PressOnScreens(screens, settings, Z, {});
  PressOnScreens(screens, settings, X, RawPress{1, kX});
  // The X pressed under the old keys reads Back; it is the new choose key that counts.
  const ScreenOutcome kept = PressOnScreens(screens, settings, X, RawPress{1, kX});
  EXPECT_TRUE(kept.changed);
  EXPECT_EQ(settings.bindings.keys[1][0], kX);
  EXPECT_EQ(settings.bindings.keys[2][0], kZ);
  EXPECT_EQ(Footer(screens, settings), "X: choose  Z: back");
  PressOnScreens(screens, settings, Up, {});
  PressOnScreens(screens, settings, Up, {});  // Back, below Reset to defaults
  EXPECT_EQ(Footer(screens, settings), "X: choose  Z: back");
  OpenScreen(screens, Page::Pause, true);
  EXPECT_EQ(Footer(screens, settings), "X: choose  Z: back  P: resume");
  OpenScreen(screens, Page::Controls, true);
  EXPECT_EQ(Footer(screens, settings), "X or Z: back   P: resume");
}

// Which bindings wait: those that leave choose or back none of their keys, or move one between
// them; the rest count at once. On a pad the same, named in its buttons.
TEST(Screens, OnlyBindingsThatTakeTheMenusKeysWait) {
  struct Case {
    const char* name;
    int32_t action, column, device, code;
    bool waits;
    const char* note;
    const char* footer;
  };
  const Case cases[] = {
      {"Space for jump: Return still chooses", 1, 0, 1, kSpace, false, "", ""},
      {"Return for back: Z still chooses", 2, 0, 1, kReturn, true,
       "Now Z chooses and Return goes back.", "Z: keep these keys   any other key: undo"},
      {"Z for up leaves jump Return", 4, 1, 1, kZ, false, "", ""},
      {"X for turbo: back loses its only key", 3, 1, 1, kX, true,
       "Now Z chooses and nothing goes back.", "Z: keep these keys   any other key: undo"},
      {"the pad's B for jump", 1, 2, 2, kPadB, true, "Now B chooses and A goes back.",
       "B: keep these keys   any other key: undo"},
      {"the pad's Y for turbo's second", 3, 3, 2, kButtonY, false, "", ""},
  };
  for (const Case& c : cases) {
    Screens screens;
    Settings settings;
    OpenKeys(screens, settings, c.action);
    for (int32_t i = 0; i < c.column; ++i) PressOnScreens(screens, settings, Right, {});
    PressOnScreens(screens, settings, Z, {});
    const ScreenOutcome outcome = PressOnScreens(screens, settings, 0, RawPress{c.device, c.code});
    EXPECT_EQ(screens.confirming != 0, c.waits) << c.name;
    EXPECT_EQ(outcome.changed, !c.waits) << c.name;
    EXPECT_EQ(Note(screens, settings), c.note) << c.name;
    if (c.waits) {
      EXPECT_EQ(Footer(screens, settings), c.footer) << c.name;
    }
  }
  // Nothing left to choose with: the footer says so, and no key keeps it.
  Screens screens;
  Settings settings;
  Unbind(settings.bindings, Device::Keyboard, 1, 1);  // jump: Z alone
  OpenKeys(screens, settings, 4);
  PressOnScreens(screens, settings, Right, {});
  PressOnScreens(screens, settings, Z, {});
  PressOnScreens(screens, settings, 0, RawPress{1, kZ});
  ASSERT_EQ(screens.confirming, 1);
  EXPECT_EQ(Note(screens, settings), "Now nothing chooses and X goes back.");
  EXPECT_EQ(Footer(screens, settings), "any key: undo");
  const Bindings before = settings.bindings;
  PressOnScreens(screens, settings, 0, RawPress{1, kZ});
  EXPECT_EQ(settings.bindings, before);
}

// The keys the shell keeps name themselves only while no action takes them.
TEST(Screens, FootersNameThePauseHelpAndOnlineKeysThatWork) {
  struct Case {
    const char* name;
    int32_t action, code;  // bound first, or -1
    int32_t second;        // another code for the same action's second slot, or -1
    const char* shown;
  };
  const Case cases[] = {
      {"defaults", -1, 0, -1, "P F1 O"},
      {"P taken: the Pause key", 3, kScancodeP, -1, "Pause F1 O"},
      {"P and Pause taken", 3, kScancodeP, kPauseKey, "- F1 O"},
      {"F1 taken", 0, kF1, -1, "P - O"},
      {"O taken", 6, kO, -1, "P F1 -"},
  };
  for (const Case& c : cases) {
    Settings settings;
    if (c.action >= 0) {
      ASSERT_TRUE(Bind(settings.bindings, Device::Keyboard, c.action, 0, c.code));
    }
    if (c.second >= 0) {
      ASSERT_TRUE(Bind(settings.bindings, Device::Keyboard, c.action, 1, c.second));
    }
    char out[32];
    FooterText(settings, "{p} {h} {o}", out, sizeof out);
    EXPECT_STREQ(out, c.shown) << c.name;
  }
  Settings settings;
  char out[32];
  FooterText(settings, "{p} {h} {o}", out, sizeof out, true);
  EXPECT_STREQ(out, "Start - Y") << "on a pad";
  ASSERT_TRUE(Bind(settings.bindings, Device::Pad, 3, 1, kButtonY));
  FooterText(settings, "{o}", out, sizeof out, true);
  EXPECT_STREQ(out, "-");
}

// Each family's names for the same codes: the face buttons by label, and the rest.
TEST(Screens, PadButtonsAreNamedAsTheirFamilyLabelsThem) {
  constexpr int32_t kBack = 4, kLeftStick = 7, kLeftShoulder = 9;
  const int32_t codes[] = {kButtonA,   kButtonB, kButtonX,     kButtonY,     kLeftShoulder,
                           kLeftStick, kBack,    kButtonStart, kButtonDpadUp};
  struct Family {
    PadFamily family;
    const char* names[9];
  };
  const Family families[] = {
      {PadFamily::Xbox, {"A", "B", "X", "Y", "LB", "LS", "Back", "Start", "up"}},
      {PadFamily::PlayStation,
       {"cross", "circle", "square", "triangle", "L1", "L3", "Share", "Options", "up"}},
      {PadFamily::Nintendo, {"A", "B", "X", "Y", "L", "LS", "Minus", "Plus", "up"}},
      {PadFamily::NintendoByPlace, {"B", "A", "Y", "X", "L", "LS", "Minus", "Plus", "up"}},
  };
  for (const Family& f : families) {
    for (int32_t i = 0; i < 9; ++i) {
      EXPECT_STREQ(PadLabel(codes[i], f.family), f.names[i])
          << "family " << static_cast<int32_t>(f.family) << ", code " << codes[i];
    }
  }
  EXPECT_STREQ(PadLabel(kButtons - 1, PadFamily::PlayStation), "touchpad") << "as SDL names it";
}

// The presses the shell is given before each frame, by frame and then by the order it asks.
struct PressScript {
  std::map<int64_t, std::vector<uint32_t>> byFrame;
};

void ScriptedPresses(void* context, int64_t frame, int32_t call, uint32_t& pressed, RawPress& raw) {
  const auto& byFrame = static_cast<PressScript*>(context)->byFrame;
  raw = RawPress{0, 0};
  const auto found = byFrame.find(frame);
  pressed = found != byFrame.end() && call < static_cast<int32_t>(found->second.size())
                ? found->second[static_cast<size_t>(call)]
                : 0u;
  // A script that leaves a screen open would hold the game forever.
  if (call > 64) pressed = kPressPause;
}

std::vector<uint32_t> table;

struct Session {
  Replay recorded;
  int64_t frames;
  Settings settings;
};

// Plays `keys` headless with the shell's screens on (the browser page's, `onPage`), and the
// presses of `script`; at most `frames` frames when given; a link's difficulty preselected.
Session Play(const std::vector<uint32_t>& keys, PressScript* script, bool onPage = false,
             int64_t frames = -1, int32_t preselect = 0) {
  static Game game;
  static Launch launch;
  static Player player;
  game = Game{};
  launch = Launch{};
  AttachLaunch(game, launch);
  launch.memoryOnly = true;
  player.shown = Settings{};
  player.file = SettingsFile{};
  game.shell.onPage = onPage;
  game.shell.preselect = preselect;
  table = keys;
  HostConfig config = HeadlessConfig(7, false);
  config.maxFrames = frames;
  config.keySource = [](void*, int64_t frame) -> uint32_t {
    return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
  };
  ConfigureHost(config);
  Drive drive;
  drive.player = &player;
  if (script) {
    drive.pressSource = ScriptedPresses;
    drive.pressContext = script;
  }
  EXPECT_EQ(DriveGame(game, drive), Ended::Played);
  ConfigureHost(HostConfig{});
  return Session{launch.replay, PresentedFrames(), player.shown};
}

// Easy from the title, 300 frames of a run with jumps, Escape, then X to quit.
std::vector<uint32_t> EasyRun(uint32_t end = kKeyEscape) {
  std::vector<uint32_t> keys(9, 0u);
  keys.push_back(Z);
  keys.insert(keys.end(), 8, 0u);
  keys.push_back(Z);
  for (int32_t i = 0; i < 300; ++i) keys.push_back(i % 40 < 12 ? Z : 0u);
  keys.push_back(end);
  keys.insert(keys.end(), 30, 0u);
  keys.push_back(X);
  return keys;
}

void ExpectSameSession(const Session& a, const Session& b) {
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.recorded.runs, b.recorded.runs);
  EXPECT_EQ(a.recorded.checks, b.recorded.checks);
  ASSERT_EQ(a.recorded.keys.spans.size(), b.recorded.keys.spans.size());
  for (size_t i = 0; i < a.recorded.keys.spans.size(); ++i) {
    EXPECT_EQ(a.recorded.keys.spans[i].endFrame, b.recorded.keys.spans[i].endFrame) << i;
    EXPECT_EQ(a.recorded.keys.spans[i].keys, b.recorded.keys.spans[i].keys) << i;
  }
}

class Paused : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDir("paused");
    fs::create_directories(dir_ / kDataFolder);
    home_ = fs::current_path();
    fs::current_path(dir_);
    SetFolders(kDataFolder, kDataFolder);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  fs::path dir_, home_;
};

// Paused in a run, the settings opened and left, resumed: nothing stepped or was recorded
// meanwhile, so the session is the one played without the pause.
TEST_F(Paused, APausedRunRecordsTheSameSession) {
  const Session plain = Play(EasyRun(), nullptr);
  ASSERT_EQ(plain.recorded.runs.size(), 1u);
  ASSERT_GT(plain.recorded.runs[0].score, 0);
  PressScript script;
  script.byFrame[100] = {P, Down, Z, Left, X, Up, Z};
  script.byFrame[4] = {P, X};          // the settings on the title
  script.byFrame[200] = {kPressHelp};  // F1 in a run: the controls over the pause
  script.byFrame[201] = {P};
  const Session paused = Play(EasyRun(), &script);
  ExpectSameSession(plain, paused);
  EXPECT_EQ(paused.settings.musicVolume, kMaxVolume - 1) << "the settings were open";
}

// "End run" gives the next frame an Escape, recorded as the key: the same session as pressing
// Escape on that frame.
TEST_F(Paused, EndRunIsTheEscapeKeyOnTheNextFrame) {
  std::vector<uint32_t> keys = EasyRun();
  keys[150] |= kKeyEscape;
  const Session escaped = Play(keys, nullptr);
  PressScript script;
  script.byFrame[150] = {P, Down, Down, Down, Z};
  const Session ended = Play(EasyRun(), &script);
  ExpectSameSession(escaped, ended);
  KeyScript keysPlayed = ended.recorded.keys;
  EXPECT_EQ(keysPlayed.KeysAt(150) & kKeyEscape, kKeyEscape);
}

// On the page a quit from the title (X, or Z on End) opens "Play again" in its place: nothing
// of it is recorded, the quitting key counts only once let go, and the session goes on as if it
// never happened. The desktop ends there.
TEST_F(Paused, OnThePageAQuitPlaysAgain) {
  for (const bool onEnd : {false, true}) {
    SCOPED_TRACE(onEnd ? "Z on End" : "X");
    std::vector<uint32_t> keys(9, 0u);
    if (onEnd) {
      keys.push_back(Down);
      keys.insert(keys.end(), 9, 0u);
    }
    const int64_t quit = static_cast<int64_t>(keys.size());
    keys.insert(keys.end(), 3, onEnd ? Z : X);  // held over three frames
    keys.insert(keys.end(), 10, 0u);
    const Session desktop = Play(keys, nullptr);
    EXPECT_EQ(desktop.frames, quit);
    PressScript script;
    script.byFrame[quit] = {0, 0, Down, Z};  // "Play again" walked, then chosen
    const Session page = Play(keys, &script, true, quit + 40);
    EXPECT_EQ(page.frames, quit + 40) << "the page went on";
    KeyScript played = page.recorded.keys;
    for (int64_t frame = quit; frame < quit + 4; ++frame) {
      EXPECT_EQ(played.KeysAt(frame), 0u) << "frame " << frame;
    }
    // Played without the quit, the session is the same.
    std::vector<uint32_t> without = keys;
    std::fill(without.begin() + quit, without.begin() + quit + 3, 0u);
    ExpectSameSession(page, Play(without, nullptr, true, quit + 40));
  }
}

// A link's difficulty moves the cursor there as held Down keys would, holding back the player's
// menu keys meanwhile (Z held, Up, X) and none after: the session recorded is one its own keys
// play again, with no preselection. Easy needs no move at all.
TEST_F(Paused, APreselectedDifficultyIsRecordedAsKeys) {
  const Session plain = Play(EasyRun(), nullptr);
  std::vector<uint32_t> meddling = EasyRun();
  for (int32_t frame = 19; frame < 40; ++frame) meddling[frame] |= frame % 5 == 0 ? X : Up;
  struct Case {
    int32_t preselect;
    std::vector<uint32_t> keys;
  };
  for (const Case& c : {Case{3, EasyRun()}, Case{4, meddling}, Case{1, EasyRun()}}) {
    SCOPED_TRACE(c.preselect);
    const Session linked = Play(c.keys, nullptr, false, -1, c.preselect);
    ASSERT_EQ(linked.recorded.runs.size(), 1u);
    EXPECT_EQ(linked.recorded.runs[0].difficulty, c.preselect);
    std::vector<uint32_t> recorded;
    KeyScript keys = linked.recorded.keys;
    for (int64_t frame = 0; frame <= linked.frames; ++frame) recorded.push_back(keys.KeysAt(frame));
    ExpectSameSession(linked, Play(recorded, nullptr));
    if (c.preselect == 1) ExpectSameSession(linked, plain);
  }
}

// The page's settings page has its own rows: no window size or fullscreen, the touch buttons'
// size instead, kept in the file once chosen.
TEST(Screens, ThePageHasItsOwnSettingsRows) {
  const auto labels = [](bool onPage) {
    Screens screens;
    OpenScreen(screens, Page::Settings, false, onPage);
    std::string lines;
    char text[64];
    for (int32_t line = 0; line < PageLineCount(screens); ++line) {
      PageLine(screens, Settings{}, line, text, sizeof text);
      lines += std::string(text) + "|";
    }
    return lines;
  };
  EXPECT_EQ(labels(false),
            "Music volume    10|Effects volume  10|Mute            off|Window size     largest|"
            "Fullscreen      off|Fill the screen off|Game speed      100%|Reduce flashing off|"
            "Ghost           off|Keys and buttons|Controls|Back|");
  EXPECT_EQ(labels(true),
            "Music volume    10|Effects volume  10|Mute            off|Fill the screen off|"
            "Game speed      100%|Reduce flashing off|Ghost           off|Touch buttons   medium|"
            "Keys and buttons|"
            "Controls|Back|");
  Screens screens;
  SettingsFile file;
  OpenScreen(screens, Page::Settings, false, true);
  for (int32_t i = 0; i < 7; ++i) PressOnScreens(screens, file.settings, Down, {});
  EXPECT_EQ(FormatSettings(file).find("\ntouch_buttons"), std::string::npos)
      << "written before it is chosen";
  EXPECT_TRUE(PressOnScreens(screens, file.settings, Right, {}).changed);
  EXPECT_EQ(file.settings.touchButtons, 2);
  PressOnScreens(screens, file.settings, Z, {});
  EXPECT_EQ(file.settings.touchButtons, 0) << "the sizes go round";
  file.lines = {"touch_buttons = LARGE"};
  EXPECT_EQ(FormatSettings(file).substr(0, 22), "touch_buttons = small\n");
  SettingsProblems problems;
  ParseSettings("touch_buttons = huge\n", file, problems);
  EXPECT_EQ(problems.first, "touch_buttons: \"huge\" is none of small, medium or large");
  EXPECT_EQ(file.settings.touchButtons, 1);
}

// The command line's options count for one launch; what the player changes is kept.
TEST(Player, TheCommandLineIsNotSavedButChangesAre) {
  const fs::path dir = FreshDir("player");
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  Options options;
  options.scale = 3;
  options.mute = true;
  {
    Player player;
    LoadPlayer(player, options);
    EXPECT_TRUE(player.firstStart);
    EXPECT_EQ(player.shown.scale, 3);
    EXPECT_TRUE(player.shown.mute);
    Settings chosen = player.shown;
    chosen.musicVolume = 4;
    ChangePlayer(player, chosen);
    FinishSaving(player.saver);
  }
  Player again;
  LoadPlayer(again, Options{});
  EXPECT_FALSE(again.firstStart);
  EXPECT_EQ(again.shown.musicVolume, 4);
  EXPECT_EQ(again.shown.scale, 0) << "--scale was for one launch";
  EXPECT_FALSE(again.shown.mute) << "--mute was for one launch";
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}

}  // namespace

// A headless run without pictures (a replay verified) reads none of the game's pictures: every
// handle stays -1. Drawn, the same call loads them all.
TEST(LoadAssets, PicturesAreReadOnlyForFramesThatAreDrawn) {
  const std::string data = (fs::path(MIPO_SOURCE_DIR) / kDataFolder).string();
  SetFolders(data.c_str(), data.c_str());
  for (const bool draw : {false, true}) {
    SCOPED_TRACE(draw ? "drawn" : "not drawn");
    HeadlessHost kit;
    ASSERT_TRUE(kit.Start(/*audio=*/false, draw));
    Assets assets;
    std::memset(&assets, 0x55, sizeof assets);  // neither -1 nor a handle the kit gives out
    LoadAssets(assets);
    std::vector<int32_t> pictures(assets.runFrames, assets.runFrames + kRunFrames);
    pictures.insert(pictures.end(), assets.turboFrames, assets.turboFrames + kTurboFrames);
    pictures.insert(pictures.end(), {assets.title, assets.background, assets.slide,
                                     assets.turboIcon, assets.lifeIcon, assets.gameOver});
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i] >= 0, draw) << "picture " << i << " handle " << pictures[i];
      EXPECT_GE(pictures[i], -1) << "picture " << i;
    }
  }
  SetFolders(kDataFolder, kDataFolder);
}
