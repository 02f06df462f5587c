// The game in a browser page: one StepFrame per 60th of a second on the browser's animation
// frames, with the desktop's catch-up rule, shown on the page's canvas. For the tests, the page's
// address may name a seed and a key script (page.js fetches it), and frames to capture.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "platform/host.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "shell/key_script.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
// An animation frame this close to the next step's time takes it: the browser's clock jitters.
constexpr double kSlackMs = 2.0;

struct Driver {
  Game game{};
  bool ended = false;
  double next = 0;  // when the next step is due; 0: from the next animation frame on
  KeyScript script;
  bool scripted = false;
  int32_t stepsPerFrame = 1;  // scripted sessions may run faster than the clock
  int32_t captureEvery = 0;   // scripted: every Kth frame handed to the page for comparing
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
EM_JS(void, JsCapture, (int frame), { Module.mipo.capture(frame); });
EM_JS(void, JsEnded, (), { Module.mipo.ended(); });

void OnPresent(void*, int64_t frame, const FrameEvents&) {
  if (driver.captureEvery > 0 && frame % driver.captureEvery == 0) {
    ShowFrame();
    JsCapture(static_cast<int>(frame));
  }
}

// One frame, as the desktop's loop does it: the keys sampled once, then the step.
void Step() {
  if (driver.ended) return;
  if (!PumpMessages() || StepFrame(driver.game, SampleInput()) == Step::End) {
    driver.ended = true;
    EndGame(driver.game);
    EndKit();
    JsEnded();
  }
}

EM_BOOL Tick(double now, void*) {
  if (driver.ended) return false;
  // A hidden tab or a page without the focus holds the game still, as an inactive window does.
  if (!WindowActive()) {
    driver.next = 0;
    return true;
  }
  if (driver.next == 0) driver.next = now;
  if (now < driver.next - kSlackMs) return true;
  for (int32_t i = 0; i < driver.stepsPerFrame; ++i) Step();
  // Late by more than a frame starts the count afresh; a little late catches up one frame.
  driver.next += kFrameMs;
  if (now - driver.next > kFrameMs) {
    driver.next = now + kFrameMs;
  } else if (now >= driver.next - kSlackMs && !driver.scripted) {
    Step();
    driver.next += kFrameMs;
  }
  if (!driver.ended) ShowFrame();
  return !driver.ended;
}

uint32_t ScriptKeys(void*, int64_t frame) { return driver.script.KeysAt(frame); }

}  // namespace

int main() {
  HostConfig config;
  if (const int32_t length = JsKeysLength(); length >= 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    JsKeysCopy(text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    std::string error;
    driver.scripted = ParseKeyScript(text, driver.script, error);
    if (!driver.scripted) Warn("the key script: %s", error.c_str());
  }
  if (driver.scripted) {
    config.seeded = true;
    config.seed = static_cast<uint32_t>(JsQueryNumber("seed", 0));
    config.keySource = ScriptKeys;
    config.maxFrames = JsQueryNumber("frames", -1);
    driver.stepsPerFrame = JsQueryNumber("speed", 1);
    driver.captureEvery = JsQueryNumber("every", 0);
    config.onPresent = OnPresent;
  }
  ConfigureHost(config);
  if (!InitKit("mipo")) return 1;
  BeginGame(driver.game);
  emscripten_request_animation_frame_loop(Tick, nullptr);
  return 0;
}
