// Stand-ins for the shell's kit calls until they are built.
#include "platform/bindings.h"
#include "platform/host.h"
#include "platform/kit_parts.h"

RawPress TakeRawPress() { return RawPress{0, 0}; }
void SetBindings(const Bindings&) {}
bool PadConnected() { return false; }
void SetVolumes(int32_t, int32_t) {}
void HoldSound(bool) {}
void PreviewEffect(int32_t) {}
void PreviewMusic(int32_t) {}
void SetWindowScale(int32_t) {}
void SetFullscreen(bool) {}
bool Fullscreen() { return false; }
void SetFillScreen(bool) {}
void BeginOverlay(int32_t) {}
void EndOverlay() {}
void SetBorderNote(const char*) {}
