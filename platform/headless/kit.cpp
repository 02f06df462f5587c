// The kit with nothing behind it: no window, no pictures, no sound and no library beyond the C++
// one, for what only plays the rules through (mipo-sim without pictures, the server's checks).
// Keys come only from HostConfig::keySource. A session asking for a window, pictures or sound
// does not start: those are the desktop kit's. Sound requests are recorded for the frame as the
// desktop kit records them without a device, so traces and verdicts are the same.
#include <unistd.h>

#include <cstdio>

#include "platform/aside.h"
#include "platform/bindings.h"
#include "platform/core/images.h"
#include "platform/core/key_codes.h"
#include "platform/core/session.h"
#include "platform/host.h"
#include "platform/platform.h"

// The player's mute outlives a session, as on the desktop.
struct KitBackend {
  bool muted = false;
};

KitBackend* NewBackend() { return new KitBackend(); }
void FreeBackend(KitBackend* backend) { delete backend; }

bool InitKit(const char*) {
  StartSession();
  const HostConfig& config = KitConfig();
  if (!config.headless || config.audio || KitDrawing()) {
    Warn("this program has no window, pictures or sound");
    EndSession();
    return false;
  }
  SessionOpened();
  return true;
}

void EndKit() {
  CloseParts();
  EndSession();
}

// Nothing arrives, nothing is shown, nothing waits, and the game is never held still.
void BackendPump() {}
uint32_t BackendHeld() { return 0; }
bool HasWindow() { return false; }
bool WindowActive() { return true; }
void WaitForEvents(int32_t) {}
uint32_t TakePressedKeys() { return 0; }
uint32_t HeldKeys() { return 0; }
void PaceFrame() {}
void ShowFrame() {}
RawPress TakeRawPress() { return RawPress{0, 0}; }
bool PadConnected() { return false; }
PadFamily ConnectedPadFamily() { return PadFamily::Xbox; }
void SetWindowIcon(const char*) {}
void SetWindowScale(int32_t) {}
int32_t WindowScaleLimit() { return 16; }
void SetFullscreen(bool) {}
bool Fullscreen() { return false; }
void SetFillScreen(bool) {}
void SetBorderNote(const char*) {}
int32_t ClipboardText(char*, int32_t) { return -1; }

// No keyboard and no pad: nothing has a name, and no name stands for a key.
const char* ScancodeName(int32_t) { return ""; }
int32_t ScancodeFromName(const char*) { return 0; }
const char* ScancodeLabel(int32_t) { return ""; }
const char* ButtonName(int32_t) { return ""; }
int32_t ButtonFromName(const char*) { return kNoButton; }

// Nothing is drawn: no picture is read, and the game's picture stays black.
void CloseCanvas() {}
void PrefetchPictures(const char* const*, int32_t) {}
void SetGlyphAtlas(const char*) {}
int32_t LoadSheet(const char*, int32_t&, int32_t&) { return -1; }
int32_t AddImage(int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
void ClearScreen() {}
void FillRect(int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void DrawImage(int32_t, int32_t, int32_t, bool) {}
void BeginOverlay(int32_t) {}
void EndOverlay() {}
bool SaveScreenshot(const char*) { return false; }
uint32_t ScreenPixel(int32_t, int32_t) { return 0; }
uint32_t ShownPixel(int32_t, int32_t) { return 0; }
void OpenText() {}
void CloseText() {}
void SetFontSize(int32_t) {}
void DrawLine(int32_t, int32_t, uint32_t, const char*) {}
bool TextFromGlyphs() { return false; }
bool GlyphMetrics(uint32_t, int32_t&, int32_t&, int32_t&) { return false; }
void DrawWholeText(int32_t, int32_t, uint32_t, const char*) {}

// No device: every request is recorded, none is heard, and no music is loaded.
void OpenAudio() {}
void CloseAudio() {}
void SetMuted(bool muted) { Backend().muted = muted; }
bool Muted() { return Backend().muted; }
void SetVolumes(int32_t, int32_t) {}
void HoldSound(bool) {}
void PreviewEffect(int32_t) {}
void PreviewMusic(int32_t) {}
bool EffectLoaded() { return false; }
int32_t PlayingMusic() { return -1; }
void SetEffectFiles(const char* const* files, int32_t count) { NameEffects(files, count); }

void PlayEffect(int32_t effect) {
  if (KitAside()) return;
  const char* file = EffectFile(effect);
  RecordEffect(file ? file : "");
}

int32_t LoadMusic(const char*, int32_t) { return -1; }
void StartMusic(int32_t) { RecordMusic("start"); }
void StopMusic(int32_t) { RecordMusic("stop"); }

bool ProgramFolder(char* folder, int32_t size) {
  char path[kMaxPath];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  int32_t slash = static_cast<int32_t>(length);
  while (slash > 0 && path[slash - 1] != '/') --slash;
  if (slash == 0 || slash >= size) return false;
  std::snprintf(folder, static_cast<size_t>(size), "%.*s", static_cast<int>(slash), path);
  return true;
}

bool UserDataFolder(char* folder, int32_t size) {
  std::snprintf(folder, static_cast<size_t>(size), "this program keeps no saves");
  return false;
}
