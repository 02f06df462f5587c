// The game in a browser page: one StepFrame per 60th of a second on the browser's animation
// frames, with the desktop's catch-up rule, shown on the page's canvas. Sessions are recorded
// and the high score and the settings kept in saves/, which page.js keeps in the browser's
// storage; the shell's screens (pause, settings, controls, and "Play again" for a quit) show
// over the game as on the desktop. The page may instead watch a replay (page.js puts it in
// watch.replay), or, for the tests, play a key script with a seed and hand over frames to
// compare: neither has the player's settings or screens.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "platform/core/pacing.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "shell/playback.h"
#include "shell/screens/player.h"
#include "shell/session/folders.h"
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
EM_JS(int, JsWatching, (), { return Module.mipo.watching ? 1 : 0; });
EM_JS(void, JsCapture, (int frame), { Module.mipo.capture(frame); });
EM_JS(void, JsSave, (), { Module.mipo.save(); });
EM_JS(void, JsEnded, (const char* verdict), { Module.mipo.ended(UTF8ToString(verdict)); });
EM_JS(void, JsTouchButtons, (int size), { Module.mipo.touchButtons(size); });

void OnPresent(void*, int64_t frame, const FrameEvents&) {
  if (driver.captureEvery > 0 && frame % driver.captureEvery == 0) {
    ShowFrame();
    JsCapture(static_cast<int>(frame));
  }
}

void End() {
  driver.ended = true;
  EndGame(driver.game);
  std::string verdict;
  if (driver.watching) {
    const Verdict judged =
        JudgeSession(driver.watched, driver.launch, PresentedFrames() < driver.watched.frames);
    verdict = DescribeRuns(driver.launch.replay.runs) +
              (judged == Verdict::Matches      ? "The replay matches this game."
               : judged == Verdict::NotChecked ? "Stopped before its end: not checked."
                                               : "The replay does not match this game.");
  } else if (!driver.scripted) {
    JsSave();
  }
  EndKit();
  JsEnded(verdict.c_str());
}

// What the page keeps of the settings and the screens: a written settings file goes to storage,
// the touch buttons take their size, and "Play again" keeps the session so far.
void FollowPlayer() {
  const int32_t written = driver.player.saver.written;
  bool save = written != driver.settingsWritten;
  driver.settingsWritten = written;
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
  if (step == Step::Held) return;
  // A run ended or began: the high score and the session are written on this frame or the
  // next, and kept in the browser's storage after that, never holding up a frame.
  if (driver.game.screen != driver.screen && driver.launch.record) driver.saveAt = frame + 2;
  driver.screen = driver.game.screen;
  if (frame == driver.saveAt) JsSave();
}

EM_BOOL Tick(double now, void*) {
  if (driver.ended) return false;
  // A hidden tab or a page without the focus holds the game still, as an inactive window does.
  if (!WindowActive()) {
    driver.next = 0;
    return true;
  }
  // Late by more than a frame starts the count afresh; a little late catches up one frame.
  const int32_t due = StepsDue(driver.next, now, kSlackMs, !driver.scripted);
  if (due == 0) return true;
  // A scripted session may run faster than the clock.
  for (int32_t i = 0; i < driver.stepsPerFrame; ++i) Step();
  if (due == 2) Step();
  if (!driver.ended) ShowFrame();
  return !driver.ended;
}

uint32_t ScriptKeys(void*, int64_t frame) { return driver.script.KeysAt(frame); }

void SetUpScript(HostConfig& config) {
  const int32_t length = JsKeysLength();
  if (length < 0) return;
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

}  // namespace

// The page's touch "Pause" button: the pause key's press, for the next step.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_pause() { driver.pressed |= kPressPause; }

int main() {
  HostConfig& config = driver.config;
  SetFolders(kDataFolder, "saves");
  if (JsWatching()) {
    driver.watching = OpenReplay(kWatchFile, driver.watched) == 0;
    if (!driver.watching) {
      JsEnded("This file is not a replay this game can play.");
      return 0;
    }
    SetUpPlayback(driver.watched, driver.game, driver.launch, config);
  } else {
    SetUpScript(config);
    if (!driver.scripted) {
      AttachLaunch(driver.game, driver.launch);
      driver.launch.record = true;
      driver.launch.writeAtOnce = true;
      driver.player.saver.writeAtOnce = true;
      LoadPlayerFrom(driver.player, kSettingsFile, Options{});
      driver.settingsWritten = driver.player.saver.written;
      driver.game.shell.player = &driver.player;
      driver.game.shell.onPage = true;
    }
  }
  ConfigureHost(config);
  PrefetchAssets();
  if (!InitKit("mipo")) return 1;
  BeginGame(driver.game);
  emscripten_request_animation_frame_loop(Tick, nullptr);
  return 0;
}
