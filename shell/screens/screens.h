// The shell's own screens over the game, in the window or the page only: the pause screen, the
// settings, the keys and buttons, the controls page, and on the page the one its title's quit
// leads to. While one shows the game does not step: no frame, no keys recorded, no time
// counted. Worked with the game's keys as the player bound them (arrows, Z to choose, X to go
// back, on a pad the d-pad, A and B) and the pause key.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/platform.h"
#include "shell/screens/settings.h"

enum class Page : int32_t { None, Pause, Settings, Keys, Controls, PlayAgain, Online };

struct Screens {
  Page page;
  Page back;          // where the settings and controls pages go back to: Pause or None
  Page settingsBack;  // where the controls page goes back to when opened from the settings
  int32_t cursor;
  int32_t column;   // on the keys page: 0 and 1 keyboard keys, 2 and 3 pad buttons
  int32_t waiting;  // on the keys page: the next key or button pressed is bound
  int32_t online;   // the settings page has the row that turns sending runs on and off: a
                    // high-score server and a name are set
  int32_t onPage;   // the browser page's rows, not the window's
  // On the keys page, a binding that would move the menus' choose or back keys waits for the
  // new choose key before it counts (1: keyboard keys, 2: pad buttons); any other press drops
  // it, so a player never ends up on keys they cannot work.
  int32_t confirming;
  Bindings pending;  // the bindings waiting for that press
};

// What a driver hands each frame step: the keys held, sampled once (SampleInput), and the
// shell's presses since the last step (TakePressedKeys bits and TakeRawPress), which only the
// shell's screens look at.
struct FrameKeys {
  Input input;
  uint32_t pressed;
  RawPress raw;
};

// What a press on a screen asks of the program around it.
struct ScreenOutcome {
  bool changed;        // a setting changed: apply it and save it
  bool resume;         // the screens closed: the game goes on
  bool endRun;         // "End run": the next frame gets Escape, as the key would give it
  int32_t previewSfx;  // -1, or an effect to play at the new effects volume
  bool previewMusic;   // let the music be heard at its new volume
};

// The settings page's lines below the settings.
inline constexpr int32_t kKeysPage = -1;
inline constexpr int32_t kControlsPage = -2;
inline constexpr int32_t kSettingsBack = -3;

// Opens `page` over the game. In a run every page goes back to the pause screen; from the title
// the last one closed goes back to the title.
void OpenScreen(Screens& screens, Page page, bool inRun, bool onPage = false);
// Whether the settings page shows the row that turns sending runs on and off: a high-score
// server and a name are set.
bool ShowsScoresRow(const Settings& settings);
// What the settings page has on `line`: a row of kSettingRows, or one of the pages below them.
int32_t SettingsEntryAt(const Screens& screens, int32_t line);
// Handles the presses (TakePressedKeys bits) and the raw key or button pressed since the last
// call, changing `settings` in place.
ScreenOutcome PressOnScreens(Screens& screens, Settings& settings, uint32_t pressed, RawPress raw);

// A footer's line in the keys the player bound: `text` with each "{n}" replaced by the name of
// the first key bound to action n ("-" when none), or with `pad` of its first pad button, cut to
// fit `size`. "{p}", "{h}" and "{o}" name the keys the shell keeps for pausing, the controls and
// the Online screen (P or Pause, F1, O; Start and Y on a pad) while no action takes them.
void FooterText(const Settings& settings, const char* text, char* out, int32_t size,
                bool pad = false);
// The current page's footer as a keyboard shows it ("{1}: choose  {2}: back" in the bound keys),
// and while a binding waits on the keys page the line above it that says what it would do
// ("" otherwise).
void PageFooter(const Screens& screens, const Settings& settings, char* out, int32_t size,
                bool pad = false);
void PageNote(const Screens& screens, const Settings& settings, char* out, int32_t size);
// Draws the current page on the window's overlay (BeginOverlay); with `pad`, pad buttons too.
void DrawScreens(const Screens& screens, const Settings& settings, bool pad);

// Lines of the current page, for drawing and tests: its title, then one label per line.
int32_t PageLineCount(const Screens& screens);
// The text of line `line`, with its value ("Music volume   7"), into `text`.
void PageLine(const Screens& screens, const Settings& settings, int32_t line, char* text,
              int32_t size);
const char* PageTitle(Page page);
