// The side without a page, for the simulator built for wasm and the kit's own checks: no keys
// but the script's, nothing shown, no sound, and the shell's window calls find no window (no
// press, no pad, no fullscreen). Pictures and glyphs are the caller's (headless.cpp, kit_test).
#include "platform/web/web_parts.h"

bool SideOpen() { return true; }
void SideClose() {}
void SidePump() {}
uint32_t SideHeld() { return 0; }
uint32_t SideSample() { return 0; }
uint32_t SideTakePressed() { return 0; }
bool SideActive() { return true; }
bool SideHasWindow() { return false; }
void SideShow(const uint32_t*) {}

void SideEffect(const char*) {}
void SideMusic(const char*, int32_t, bool) {}
void SideMute(bool) {}
void SideVolumes(int32_t, int32_t) {}
void SideHold(bool) {}
void SidePreviewEffect(const char*) {}
void SidePreviewMusic(const char*, int32_t, bool) {}

RawPress TakeRawPress() { return RawPress{0, 0}; }
bool PadConnected() { return false; }
PadFamily ConnectedPadFamily() { return PadFamily::Xbox; }
void SetFullscreen(bool) {}
bool Fullscreen() { return false; }
void SetFillScreen(bool) {}
void SetBorderNote(const char*) {}
