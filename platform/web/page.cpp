// The page's side of the browser kit: keys from KeyboardEvent.code (where a key sits, as SDL's
// scancodes), the picture shown on the canvas, pictures and sounds the page decoded before the
// game started (page.js), and the tab's focus.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/manifest.h"
#include "platform/web/web_parts.h"

namespace {

struct KeyCode {
  const char* code;
  uint32_t key;
};
// The desktop's keys; Enter stands for Z as Return does there.
constexpr KeyCode kKeys[] = {
    {"Escape", kKeyEscape},    {"KeyZ", kKeyZ},         {"Enter", kKeyZ},
    {"NumpadEnter", kKeyZ},    {"KeyX", kKeyX},         {"Space", kKeySpace},
    {"ArrowUp", kKeyUp},       {"ArrowDown", kKeyDown}, {"ArrowLeft", kKeyLeft},
    {"ArrowRight", kKeyRight},
};

// Standard-mapping pad buttons as the desktop binds them: A jumps, B goes back, X and the right
// shoulder give turbo, the d-pad walks and slides.
struct PadButton {
  int32_t button;
  uint32_t key;
};
constexpr PadButton kPadButtons[] = {
    {0, kKeyZ},   {1, kKeyX},     {2, kKeySpace}, {5, kKeySpace},
    {12, kKeyUp}, {13, kKeyDown}, {14, kKeyLeft}, {15, kKeyRight},
};
// How far a stick leans before it counts as the d-pad.
constexpr double kStickLean = 0.5;

struct Page {
  uint32_t held = 0;
  uint32_t touched = 0;  // the page's touch buttons
  uint32_t pads = 0;
  uint32_t pressed = 0;
  uint32_t tapped = 0;  // pressed since the last frame's keys were taken
  bool focused = true;
  bool hidden = false;
  std::vector<uint8_t> glyphs;
};

Page page;

uint32_t KeyOf(const char* code) {
  for (const KeyCode& entry : kKeys) {
    if (std::strcmp(entry.code, code) == 0) return entry.key;
  }
  return 0;
}

EM_JS(void, JsResumeAudio, (), { Module.mipo.resumeAudio(); });
EM_JS(void, JsShow, (const uint32_t* pixels),
      { Module.mipo.show(HEAPU8.subarray(pixels, pixels + 400 * 300 * 4)); });
EM_JS(int, JsPictureSize, (const char* file, int32_t* size), {
  const picture = Module.mipo.pictures[UTF8ToString(file)];
  if (!picture) return 0;
  HEAP32[size >> 2] = picture.width;
  HEAP32[(size >> 2) + 1] = picture.height;
  return 1;
});
EM_JS(void, JsPicturePixels, (const char* file, uint32_t* pixels), {
  const rgba = Module.mipo.pictures[UTF8ToString(file)].data;
  const out = HEAPU8.subarray(pixels, pixels + rgba.length);
  // 0xAARRGGBB little-endian is B, G, R, A in memory.
  for (let i = 0; i < rgba.length; i += 4) {
    out[i] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i];
    out[i + 3] = 255;
  }
});
EM_JS(void, JsEffect, (const char* file), { Module.mipo.effect(UTF8ToString(file)); });
EM_JS(void, JsMusic, (const char* file, int loopMs, int on),
      { Module.mipo.music(UTF8ToString(file), loopMs, on); });
EM_JS(void, JsMute, (int muted), { Module.mipo.mute(muted); });

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
  const uint32_t key = KeyOf(event->code);
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
    // Sound may start only once the player has done something.
    JsResumeAudio();
    if (std::strcmp(event->code, "KeyM") == 0 && !event->repeat) SetMuted(!Muted());
    if (!event->repeat) page.pressed |= key;
    page.tapped |= key;
    page.held |= key;
  } else {
    page.held &= ~key;
  }
  return key != 0;  // the game's keys do not scroll the page
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  page.focused = type == EMSCRIPTEN_EVENT_FOCUS;
  // Keys let go elsewhere are never heard.
  if (!page.focused) page.held = page.tapped = page.touched = 0;
  return false;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  page.hidden = event->hidden;
  if (page.hidden) page.held = page.tapped = page.touched = 0;
  return false;
}

// The pads as they are now, in the game's key bits; a newly pressed button counts as a press.
void SamplePads() {
  uint32_t keys = 0;
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
      EmscriptenGamepadEvent pad;
      if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) {
        continue;
      }
      for (const PadButton& entry : kPadButtons) {
        if (entry.button < pad.numButtons && pad.digitalButton[entry.button]) keys |= entry.key;
      }
      if (pad.numAxes >= 2) {
        keys |= pad.axis[0] < -kStickLean ? kKeyLeft : pad.axis[0] > kStickLean ? kKeyRight : 0u;
        keys |= pad.axis[1] < -kStickLean ? kKeyUp : pad.axis[1] > kStickLean ? kKeyDown : 0u;
      }
    }
  }
  if (keys & ~page.pads) JsResumeAudio();
  page.pressed |= keys & ~page.pads;
  page.pads = keys;
}

}  // namespace

// The page's touch buttons: a key held or let go.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_touch(uint32_t key, int down) {
  key &= 0xFFu;
  if (down) {
    page.pressed |= key & ~page.touched;
    page.tapped |= key;
    page.touched |= key;
  } else {
    page.touched &= ~key;
  }
}

bool SideOpen() {
  page = Page();
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, OnKey);
  emscripten_set_keyup_callback(window, nullptr, true, OnKey);
  emscripten_set_focus_callback(window, nullptr, true, OnFocus);
  emscripten_set_blur_callback(window, nullptr, true, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
  char path[1024];
  std::snprintf(path, sizeof path, "%s/%s", kDataFolder, kGlyphAtlasFile);
  if (FILE* in = std::fopen(path, "rb")) {
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      page.glyphs.insert(page.glyphs.end(), buffer, buffer + got);
    }
    std::fclose(in);
  }
  return true;
}

void SideClose() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, nullptr);
  emscripten_set_keyup_callback(window, nullptr, true, nullptr);
}

void SidePump() {}
uint32_t SideHeld() { return page.held | page.touched | page.pads; }

// A tap quicker than a frame (a touch, a fast finger) still reaches the game for one frame.
uint32_t SideSample() {
  SamplePads();
  const uint32_t keys = SideHeld() | page.tapped;
  page.tapped = 0;
  return keys;
}

uint32_t SideTakePressed() {
  const uint32_t pressed = page.pressed;
  page.pressed = 0;
  return pressed;
}

bool SideActive() { return page.focused && !page.hidden; }
bool SideHasWindow() { return true; }
void SideShow(const uint32_t* pixels) { JsShow(pixels); }

bool SidePicture(const char* file, int32_t& w, int32_t& h, uint32_t* pixels) {
  int32_t size[2] = {0, 0};
  if (!JsPictureSize(file, size)) return false;
  w = size[0];
  h = size[1];
  if (pixels) JsPicturePixels(file, pixels);
  return true;
}

const uint8_t* SideGlyphs(int32_t& size) {
  size = static_cast<int32_t>(page.glyphs.size());
  return page.glyphs.empty() ? nullptr : page.glyphs.data();
}

void SideEffect(const char* file) { JsEffect(BaseName(file)); }
void SideMusic(const char* file, int32_t loopMs, bool on) { JsMusic(BaseName(file), loopMs, on); }
void SideMute(bool muted) { JsMute(muted ? 1 : 0); }

// Frames presented so far, for the tests.
extern "C" EMSCRIPTEN_KEEPALIVE double mipo_frames() {
  return static_cast<double>(PresentedFrames());
}

// The page's mute button.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_toggle_mute() { SetMuted(!Muted()); }
