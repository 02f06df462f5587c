// The page's side of the browser kit: keys from KeyboardEvent.code (where a key sits, as SDL's
// scancodes) and pads, both through the player's bindings; the picture shown on the canvas
// (the pictures drawn on it are page_pictures.cpp's), the tab's focus, and the shell's window
// calls as a page has them.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bindings.h"
#include "platform/web/web_parts.h"

namespace {

// How far a stick leans before it counts as the d-pad.
constexpr double kStickLean = 0.5;
constexpr int32_t kMaxPads = 4;
constexpr int32_t kScancodes = 512;  // SDL_NUM_SCANCODES

struct Page {
  uint8_t keys[kScancodes] = {};       // held, by scancode, as SDL's keyboard state
  uint32_t touched = 0;                // the page's touch buttons
  uint32_t pads = 0;                   // Key bits held on the pads
  uint32_t padButtons[kMaxPads] = {};  // SDL buttons held on each pad, at the last look
  bool padSeen = false;
  uint32_t pressed = 0;
  uint32_t tapped = 0;  // pressed since the last frame's keys were taken
  RawPress raw = {0, 0};
  bool focused = true;
  bool hidden = false;
  bool fill = false;
  // A page shows its pads only once a button is pressed while it shows something: the first
  // frame need not wait for a look at them.
  bool shown = false;
  std::vector<uint8_t> glyphs;
};

Page page;

void LetGo() {
  std::memset(page.keys, 0, sizeof page.keys);
  page.tapped = page.touched = 0;
}

EM_JS(void, JsResumeAudio, (), { Module.mipo.resumeAudio(); });
// The frame as the canvas takes it (R, G, B, A), made here: a copy is all the page does.
EM_JS(void, JsShow, (const uint8_t* rgba),
      { Module.mipo.show(HEAPU8.subarray(rgba, rgba + 400 * 300 * 4)); });
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
  const int32_t scancode = ScancodeOfDomCode(event->code);
  // F11 is the browser's and M mutes: window keys, never the game's nor a raw press.
  const bool windowKey =
      std::strcmp(event->code, "F11") == 0 || std::strcmp(event->code, "KeyM") == 0;
  const uint32_t presses = windowKey ? 0 : KeyPresses(KitBindings(), scancode);
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
    // Sound may start only once the player has done something.
    JsResumeAudio();
    if (std::strcmp(event->code, "KeyM") == 0 && !event->repeat) SetMuted(!Muted());
    if (!event->repeat && !windowKey) {
      page.pressed |= presses;
      if (scancode != 0) page.raw = RawPress{1, scancode};
    }
    page.tapped |= presses & 0xFFu;
    if (scancode != 0 && !windowKey) page.keys[scancode] = 1;
  } else if (scancode != 0) {
    page.keys[scancode] = 0;
  }
  return presses != 0;  // the game's keys do not scroll the page
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  page.focused = type == EMSCRIPTEN_EVENT_FOCUS;
  // Keys let go elsewhere are never heard.
  if (!page.focused) LetGo();
  return false;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  page.hidden = event->hidden;
  if (page.hidden) LetGo();
  return false;
}

// The pads as they are now, through the player's bindings; a button newly down is a press, as
// a button event is on the desktop.
void SamplePads() {
  uint32_t keys = 0;
  bool seen = false;
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count && i < kMaxPads; ++i) {
      EmscriptenGamepadEvent pad;
      if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) {
        page.padButtons[i] = 0;
        continue;
      }
      seen = true;
      uint32_t held = 0;
      for (int b = 0; b < pad.numButtons && b < 64; ++b) {
        const int32_t button = SdlButtonOfPadButton(b);
        if (button >= 0 && pad.digitalButton[b]) held |= 1u << button;
      }
      for (uint32_t down = held & ~page.padButtons[i]; down != 0; down &= down - 1) {
        const int32_t button = __builtin_ctz(down);
        page.pressed |= ButtonPresses(KitBindings(), button);
        page.raw = RawPress{2, button};
        JsResumeAudio();
      }
      page.padButtons[i] = held;
      keys |= KeysFromButtons(KitBindings(), held);
      if (pad.numAxes >= 2) {
        keys |= pad.axis[0] < -kStickLean ? kKeyLeft : pad.axis[0] > kStickLean ? kKeyRight : 0u;
        keys |= pad.axis[1] < -kStickLean ? kKeyUp : pad.axis[1] > kStickLean ? kKeyDown : 0u;
      }
    }
  }
  page.pads = keys;
  page.padSeen = seen;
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
  ReadWholeFile(GlyphAtlasFile(), page.glyphs);
  return true;
}

void SideClose() {
  ForgetPendingPictures();
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, nullptr);
  emscripten_set_keyup_callback(window, nullptr, true, nullptr);
}

void SidePump() {
  if (page.shown) SamplePads();
}

uint32_t SideHeld() {
  return KeysFromKeyboard(KitBindings(), page.keys, kScancodes) | page.touched | page.pads;
}

// A tap quicker than a frame (a touch, a fast finger) still reaches the game for one frame.
uint32_t SideSample() {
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
void SideShow(const uint32_t* pixels) {
  // 0xAARRGGBB as the canvas's bytes (R, G, B, A: 0xAABBGGRR in wasm's little-endian memory),
  // opaque; a word a pixel.
  static uint32_t rgba[kScreenWidth * kScreenHeight];
  for (int32_t i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    const uint32_t pixel = pixels[i];
    rgba[i] = 0xFF000000u | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
  }
  JsShow(reinterpret_cast<const uint8_t*>(rgba));
  page.shown = true;
}

const uint8_t* SideGlyphs(int32_t& size) {
  size = static_cast<int32_t>(page.glyphs.size());
  return page.glyphs.empty() ? nullptr : page.glyphs.data();
}

RawPress TakeRawPress() {
  const RawPress raw = page.raw;
  page.raw = RawPress{0, 0};
  return raw;
}

bool PadConnected() {
  if (page.shown) SamplePads();
  return page.padSeen;
}

// The browser's standard mapping names its buttons by place, as the codes do.
PadFamily ConnectedPadFamily() { return PadFamily::Xbox; }

// Only where the page may have the element Fullscreen API; a browser may refuse it outside a
// key or click.
EM_JS(void, JsFullscreen, (int on), {
  const root = document.documentElement;
  if (on && !document.fullscreenElement && root.requestFullscreen) {
    root.requestFullscreen().catch(function(){});
  } else if (!on && document.fullscreenElement && document.exitFullscreen) {
    document.exitFullscreen().catch(function(){});
  }
});
EM_JS(int, JsIsFullscreen, (), { return document.fullscreenElement ? 1 : 0; });
// Optional hooks of page.js's: without them the page has no note and always fits whole multiples.
EM_JS(void, JsNote, (const char* text), {
  if (typeof Module.mipo.note == 'function') Module.mipo.note(UTF8ToString(text));
});
EM_JS(void, JsFill, (int on), {
  if (typeof Module.mipo.fill == 'function') Module.mipo.fill(!!on);
});

void SetFullscreen(bool on) { JsFullscreen(on ? 1 : 0); }
bool Fullscreen() { return JsIsFullscreen() != 0; }

void SetFillScreen(bool on) {
  page.fill = on;
  JsFill(on ? 1 : 0);
}

void SetBorderNote(const char* text) { JsNote(text ? text : ""); }

// Frames presented so far, for the tests.
extern "C" EMSCRIPTEN_KEEPALIVE double mipo_frames() {
  return static_cast<double>(PresentedFrames());
}

// The page's mute button.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_toggle_mute() { SetMuted(!Muted()); }
