// The game in a browser page: one StepFrame per 60th of a second on the browser's animation
// frames, with the desktop's catch-up rule, shown on the page's canvas. Sessions are recorded
// and the high score and the settings kept in saves/, which page.js keeps in the browser's
// storage; the shell's screens (pause, settings, controls, and "Play again" for a quit) show
// over the game as on the desktop; a link's ?seed=N&difficulty=D starts the session from that
// seed with that difficulty chosen. The page may instead watch a replay (page.js puts it in
// watch.replay) with the desktop's viewer controls, or, for the tests, play a key script with a
// seed and hand over frames to compare: neither has the player's settings or screens.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bindings.h"
#include "platform/core/key_codes.h"
#include "platform/core/pacing.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"
#include "programs/page/page_online.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/playback.h"
#include "shell/screens/player.h"
#include "shell/screens/screens.h"
#include "shell/session/folders.h"
#include "shell/session/integer.h"
#include "shell/session/key_script.h"
#include "shell/session/launch.h"

namespace {

// An animation frame this close to the next step's time takes it: the browser's clock jitters.
constexpr double kSlackMs = 2.0;
constexpr const char* kWatchFile = "/watch.replay";
constexpr const char* kSettingsFile = "saves/settings.ini";

struct Driver {
  Game game{};
  Launch launch;
  Replay watched;
  bool watching = false;
  Viewer viewer{};
  uint32_t seed = 0;           // the session's, kept past the kit's end
  int32_t linkDifficulty = 0;  // the link's or the seed played's, until a run says otherwise
  std::string linkProblem;     // what was wrong with the link, for the status line
  HostConfig config;
  bool ended = false;
  double next = 0;  // when the next step is due; 0: from the next animation frame on
  KeyScript script;
  bool scripted = false;
  int32_t stepsPerFrame = 1;  // scripted sessions may run faster than the clock
  int32_t captureEvery = 0;   // scripted: every Kth frame handed to the page for comparing
  Screen screen = Screen::Title;
  int64_t saveAt = -1;  // the frame after which the saves go to storage
  Player player;
  int32_t settingsWritten = 0;  // the settings file's writes already sent to storage
  int32_t touchButtons = -1;    // the touch buttons' size as the page last showed it
  Page page = Page::None;       // the shell's screen as last seen
  uint32_t pressed = 0;         // the page's own presses (its touch "Pause" button)
  std::string firstSettings;    // a first visit's settings file, written after the first frame
};

Driver driver;

EM_JS(int, JsKeysLength, (), {
  const text = Module.mipo.keysText;
  return typeof text == 'string' ? lengthBytesUTF8(text) : -1;
});
EM_JS(void, JsKeysCopy, (char* out, int size), { stringToUTF8(Module.mipo.keysText, out, size); });
EM_JS(int, JsQueryNumber, (const char* name, int fallback), {
  const value = Number(new URLSearchParams(location.search).get(UTF8ToString(name)) || 'x');
  return Number.isInteger(value) && value >= 0 && value < 2147483648 ? value : fallback;
});
// A value of the page's query, cut at kMaxQuery bytes: false when there is none.
constexpr int kMaxQuery = 64;
EM_JS(int, JsQueryLength, (const char* name), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name));
  return value == null ? -1 : lengthBytesUTF8(value);
});
EM_JS(int, JsQueryCopy, (const char* name, char* out, int size), {
  return stringToUTF8(new URLSearchParams(location.search).get(UTF8ToString(name)), out, size);
});
EM_JS(int, JsWatching, (), { return Module.mipo.watching ? 1 : 0; });
EM_JS(void, JsTell, (const char* text), { Module.mipo.tell(UTF8ToString(text)); });
EM_JS(void, JsWatchShown, (int on), { Module.mipo.watchShown(!!on); });
EM_JS(void, JsCapture, (int frame), { Module.mipo.capture(frame); });
EM_JS(void, JsSave, (), { Module.mipo.save(); });
EM_JS(void, JsEnded, (const char* verdict), { Module.mipo.ended(UTF8ToString(verdict)); });
EM_JS(void, JsTouchButtons, (int size), { Module.mipo.touchButtons(size); });
EM_JS(void, JsHint, (const char* text), { Module.mipo.hint(UTF8ToString(text)); });

void OnPresent(void*, int64_t frame, const FrameEvents&) {
  if (driver.captureEvery > 0 && frame % driver.captureEvery == 0) {
    ShowFrame();
    JsCapture(static_cast<int>(frame));
  }
}

// Out of line, as are the other paths the title's first frame does not take: the browser compiles
// a function whole at its first call, in the middle of the start.
[[gnu::noinline]] void End() {
  driver.ended = true;
  EndGame(driver.game);
  std::string verdict;
  if (driver.watching) {
    // Worded as `mipo --replay` words it.
    std::string reason;
    const Verdict judged =
        JudgeSession(driver.watched, driver.launch, driver.viewer.stopped, reason);
    verdict = DescribeRuns(driver.launch.replay.runs) +
              (judged == Verdict::Matches ? "The replay matches this game." : reason);
    JsWatchShown(0);
  } else if (!driver.scripted) {
    JsSave();
  }
  EndKit();
  JsEnded(verdict.c_str());
}

// The status line's hint in the keys the player bound, named as the keyboard's layout labels
// them (once the page knows the layout): "Arrows, Z, X, Space and Escape; ..." by default.
void ShowHint() {
  const Settings& settings = driver.player.shown;
  // Up, Slide, Left and Right, in the table of actions from 4 on.
  const int32_t arrows[] = {kScancodeUp, kScancodeDown, kScancodeLeft, kScancodeRight};
  bool onArrows = true;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t first = kNoKey;
    for (const int32_t code : settings.bindings.keys[4 + i]) {
      if (first == kNoKey) first = code;
    }
    onArrows = onArrows && first == arrows[i];
  }
  char moves[64];
  char actions[96];
  FooterText(settings, onArrows ? "Arrows" : "{6}/{7}/{4}/{5}", moves, sizeof moves);
  FooterText(settings, "{1}, {2}, {3} and {0}", actions, sizeof actions);
  char kept[64];
  FooterText(settings, "{p} pauses, {h} shows the controls", kept, sizeof kept);
  char hint[224];
  std::snprintf(hint, sizeof hint, "%s, %s; %s.", moves, actions, kept);
  JsHint(hint);
}

// What the page keeps of the settings and the screens: a written settings file goes to storage,
// the touch buttons take their size, and "Play again" keeps the session so far.
void FollowPlayer() {
  const int32_t written = driver.player.saver.written;
  bool save = written != driver.settingsWritten;
  driver.settingsWritten = written;
  if (save) ShowHint();  // the keys may be bound anew
  if (driver.player.shown.touchButtons != driver.touchButtons) {
    driver.touchButtons = driver.player.shown.touchButtons;
    JsTouchButtons(driver.touchButtons);
  }
  const Page page = driver.game.shell.screens.page;
  if (page != driver.page && page == Page::PlayAgain) save = true;
  driver.page = page;
  if (save) JsSave();
}

// One step, as the desktop's loop does it: the presses and the keys sampled once, then the
// step, which records the frame or holds while a screen shows.
void Step() {
  if (driver.ended) return;
  if (!PumpMessages()) {
    End();
    return;
  }
  const int64_t frame = PresentedFrames();
  FrameKeys keys{Input{0}, TakePressedKeys() | driver.pressed, TakeRawPress()};
  driver.pressed = 0;
  keys.input = SampleInput();
  // A key tapped quicker than a frame reaches the game for one frame; tapped while a screen
  // shows (the Z that resumes, say), it was the screen's.
  if (driver.game.shell.screens.page != Page::None) keys.input = Input{HeldKeys()};
  const ::Step step = StepFrame(driver.game, keys);
  if (step == Step::End) {
    End();
    return;
  }
  if (driver.game.shell.player) FollowPlayer();
  // "Play a seed": the session so far is kept and the next begins on that seed, as the
  // desktop's driver begins it; its link to share is that seed's.
  if (driver.game.shell.next.play) {
    driver.linkDifficulty = driver.game.shell.next.difficulty;
    StartNextSession(driver.game);
    HookOnline(driver.game, driver.launch, driver.player);
    driver.seed = RandomSeed();
    JsSave();
    return;
  }
  if (step == Step::Held) return;
  // A run ended or began: the high score and the session are written on this frame or the
  // next, and kept in the browser's storage after that, never holding up a frame.
  if (driver.game.screen != driver.screen && driver.launch.record) driver.saveAt = frame + 2;
  driver.screen = driver.game.screen;
  if (frame == driver.saveAt) JsSave();
}

EM_BOOL Tick(double now, void*) {
  if (driver.ended) return false;
  if (!driver.firstSettings.empty() && PresentedFrames() > 0) {
    driver.player.saver.path.swap(driver.firstSettings);
    driver.firstSettings.clear();
    RequestSave(driver.player.saver, driver.player.file);
  }
  if (driver.game.shell.link) PollOnline();
  // The pace the replay keeps; a hidden tab gets no animation frames, so its gap is a stall.
  NoteWallClock(driver.launch, static_cast<int64_t>(now), WindowActive());
  NoteGameSpeed(driver.launch, GameSpeed());
  // A hidden tab or a page without the focus holds the game still, as an inactive window does.
  if (!WindowActive()) {
    driver.next = 0;
    return true;
  }
  // The viewer's controls, between frames as on the desktop: a paused playback holds still.
  int32_t steps = driver.stepsPerFrame;
  if (driver.watching) {
    ViewerPresses(driver.viewer, TakePressedKeys() | driver.pressed);
    driver.pressed = 0;
    if (driver.viewer.paused && !driver.viewer.stopped) {
      driver.next = 0;
      return true;
    }
    if (ViewerFast(HeldKeys())) steps = kFastSteps;
  }
  // Late by more than a frame starts the count afresh; a little late catches up one frame.
  const int32_t due = StepsDue(driver.next, now, kSlackMs, !driver.scripted, StepMs(GameSpeed()));
  if (due == 0) return true;
  // A scripted session or a playback played fast runs faster than the clock.
  for (int32_t i = 0; i < steps; ++i) Step();
  if (due == 2) Step();
  if (!driver.ended) ShowFrame();
  return !driver.ended;
}

uint32_t ScriptKeys(void*, int64_t frame) { return driver.script.KeysAt(frame); }

bool QueryText(const char* name, std::string& text) {
  const int length = JsQueryLength(name);
  if (length < 0) return false;
  const int kept = length < kMaxQuery ? length : kMaxQuery;
  text.assign(static_cast<size_t>(kept) + 1, '\0');
  // Every byte written, a NUL among them: "1%00x" is no seed 1.
  text.resize(static_cast<size_t>(JsQueryCopy(name, text.data(), kept + 1)));
  if (length > kMaxQuery) text += "...";
  return true;
}

// A link's seed and difficulty, read as the desktop reads a seed and a difficulty on its
// command line (mipo-sim --seed, mipo --daily=D); a bad one is said and left out.
void TakeLink(HostConfig& config) {
  std::string text;
  int64_t number = 0;
  if (QueryText("seed", text)) {
    if (ParseInteger(text, 0, UINT32_MAX, number)) {
      config.seeded = true;
      config.seed = static_cast<uint32_t>(number);
    } else {
      driver.linkProblem += "The link's seed '" + QuoteForMessage(text) +
                            "' is not a whole number from 0 to 4294967295: left out.\n";
    }
  }
  if (QueryText("difficulty", text)) {
    if (ParseInteger(text, 1, kDifficulties, number)) {
      driver.linkDifficulty = static_cast<int32_t>(number);
      driver.game.shell.preselect = driver.linkDifficulty;
    } else {
      driver.linkProblem += "The link's difficulty '" + QuoteForMessage(text) +
                            "' is not one from 1 to " + std::to_string(kDifficulties) +
                            ": left out.\n";
    }
  }
  if (!driver.linkProblem.empty()) driver.linkProblem.pop_back();
}

[[gnu::noinline]] void SetUpScript(HostConfig& config, int32_t length) {
  std::string text(static_cast<size_t>(length) + 1, '\0');
  JsKeysCopy(text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  std::string error;
  driver.scripted = ParseKeyScript(text, driver.script, error);
  if (!driver.scripted) {
    Warn("the key script: %s", error.c_str());
    return;
  }
  config.seeded = true;
  config.seed = static_cast<uint32_t>(JsQueryNumber("seed", 0));
  config.keySource = ScriptKeys;
  config.maxFrames = JsQueryNumber("frames", -1);
  driver.stepsPerFrame = JsQueryNumber("speed", 1);
  driver.captureEvery = JsQueryNumber("every", 0);
  config.onPresent = OnPresent;
}

// A replay to watch (page.js put it in kWatchFile): false, said, when it is none.
[[gnu::noinline]] bool SetUpWatching(HostConfig& config) {
  std::string reason;
  driver.watching = OpenReplay(kWatchFile, driver.watched, reason) == 0;
  if (!driver.watching) {
    // The file's name is the page's own, not the player's.
    const std::string name = QuoteForMessage(kWatchFile) + ": ";
    if (reason.starts_with(name)) reason.erase(0, name.size());
    JsEnded(("This file is not a replay this game can play: " + reason).c_str());
    return false;
  }
  SetUpPlayback(driver.watched, driver.game, driver.launch, config);
  JsWatchShown(1);
  return true;
}

}  // namespace

// The keyboard's layout has come (keys.js): the hint names its keys as the layout labels them.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_hint() {
  if (driver.game.shell.player) ShowHint();
}

// The page's touch "Pause" button: the pause key's press, for the next step.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_pause() { driver.pressed |= kPressPause; }

// The session's seed and the difficulty that seed starts with, for a link to share: the first
// run's, or the link's before any run; 0 for none.
extern "C" EMSCRIPTEN_KEEPALIVE double mipo_session_seed() { return driver.seed; }
extern "C" EMSCRIPTEN_KEEPALIVE int mipo_session_difficulty() {
  const std::vector<ReplayRun>& runs = driver.launch.replay.runs;
  if (!runs.empty()) return runs.front().difficulty;
  if (driver.game.screen == Screen::Run) return driver.game.run.difficulty;
  return driver.linkDifficulty;
}

int main() {
  HostConfig& config = driver.config;
  SetFolders(kDataFolder, "saves");
  if (JsWatching()) {
    if (!SetUpWatching(config)) return 0;
  } else {
    if (const int32_t length = JsKeysLength(); length >= 0) SetUpScript(config, length);
    if (!driver.scripted) {
      TakeLink(config);
      AttachLaunch(driver.game, driver.launch);
      driver.launch.record = true;
      driver.launch.writeAtOnce = true;
      driver.player.saver.writeAtOnce = true;
      LoadPlayerFrom(driver.player, kSettingsFile, Options{});
      driver.settingsWritten = driver.player.saver.written;
      // After the count: the link's server, kept in the settings, goes to storage at once.
      TakeScoresLink(driver.player, driver.linkProblem);
      HookOnline(driver.game, driver.launch, driver.player);
      driver.game.shell.player = &driver.player;
      driver.game.shell.onPage = true;
      ShowHint();
    }
  }
  ConfigureHost(config);
  PrefetchAssets();
  if (!InitKit("mipo")) return 1;
  driver.seed = RandomSeed();
  // A first visit writes its settings file (and sends it to storage) on the next animation
  // frame: the first frame needs none of it.
  if (driver.game.shell.player && driver.player.firstStart) {
    driver.firstSettings.swap(driver.player.saver.path);
  }
  BeginGame(driver.game);
  if (!driver.linkProblem.empty()) JsTell(driver.linkProblem.c_str());
  // The title's first frame at once, not at the next animation frame, once the page's pictures
  // are in (the set-up above ran while the browser decoded them); the pacing counts from it.
  WhenPicturesDecoded([] {
    if (Tick(emscripten_get_now(), nullptr)) emscripten_request_animation_frame_loop(Tick, nullptr);
  });
  return 0;
}
