#include "shell/screens/screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/manifest.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "shell/screens/settings_table.h"

namespace {

enum PauseLine : int32_t { kResume, kPauseSettings, kPauseControls, kEndRun, kPauseLines };
constexpr int32_t kResetKeys = kActions;  // the keys page: one line per action, then these
constexpr int32_t kKeysBack = kActions + 1;
constexpr int32_t kColumns = 4;  // two keyboard keys, two pad buttons

constexpr int32_t kMaxEntries = 16;
static_assert(kMaxEntries >= 3 + kSettingRowCount, "room for every row");

bool RowShows(const Screens& screens, const SettingRow& row) {
  switch (row.where) {
    case Where::Everywhere:
      return true;
    case Where::Desktop:
      return !screens.onPage;
    case Where::Page:
      return screens.onPage != 0;
    case Where::Online:
      return screens.online != 0;
    case Where::Nowhere:
      break;
  }
  return false;
}

// The settings page's lines, top to bottom: a row of kSettingRows, or one of the links.
int32_t SettingsEntries(const Screens& screens, int32_t (&entries)[kMaxEntries]) {
  int32_t count = 0;
  for (int32_t row = 0; row < kSettingRowCount; ++row) {
    if (RowShows(screens, kSettingRows[row])) entries[count++] = row;
  }
  for (const int32_t link : {kKeysPage, kControlsPage, kSettingsBack}) entries[count++] = link;
  return count;
}

}  // namespace

bool ShowsScoresRow(const Settings& settings) {
  return !settings.scoresServer.empty() && !settings.scoresName.empty();
}

int32_t SettingsEntryAt(const Screens& screens, int32_t cursor) {
  int32_t entries[kMaxEntries];
  const int32_t count = SettingsEntries(screens, entries);
  return cursor >= 0 && cursor < count ? entries[cursor] : kSettingsBack;
}

namespace {

int32_t CursorAt(const Screens& screens, int32_t entry) {
  int32_t entries[kMaxEntries];
  const int32_t count = SettingsEntries(screens, entries);
  for (int32_t line = 0; line < count; ++line) {
    if (entries[line] == entry) return line;
  }
  return 0;
}

int32_t Lines(const Screens& screens) {
  switch (screens.page) {
    case Page::Pause:
      return kPauseLines;
    case Page::Settings: {
      int32_t entries[kMaxEntries];
      return SettingsEntries(screens, entries);
    }
    case Page::Keys:
      return kKeysBack + 1;
    case Page::Controls:
    case Page::PlayAgain:
      return 1;         // read only, or one choice: any choice goes back
    case Page::Online:  // its own (online_screen.h)
    case Page::None:
      break;
  }
  return 0;
}

void Go(Screens& screens, Page page) {
  screens.page = page;
  screens.cursor = 0;
  screens.column = 0;
  screens.waiting = 0;
  screens.confirming = 0;
}

// Back from the current page; closing the last one resumes the game.
void Back(Screens& screens, ScreenOutcome& outcome) {
  switch (screens.page) {
    case Page::Keys:
      Go(screens, Page::Settings);
      screens.cursor = CursorAt(screens, kKeysPage);
      return;
    case Page::Controls:
      if (screens.settingsBack == Page::Settings) {
        screens.settingsBack = Page::None;
        Go(screens, Page::Settings);
        screens.cursor = CursorAt(screens, kControlsPage);
        return;
      }
      [[fallthrough]];
    case Page::Settings:
      if (screens.back == Page::Pause) {
        const int32_t line = screens.page == Page::Settings ? kPauseSettings : kPauseControls;
        Go(screens, Page::Pause);
        screens.cursor = line;
        return;
      }
      [[fallthrough]];
    case Page::Pause:
    case Page::PlayAgain:
    case Page::Online:
    case Page::None:
      Go(screens, Page::None);
      outcome.resume = true;
      return;
  }
}

void ChangeSetting(Screens& screens, Settings& settings, int32_t by, ScreenOutcome& outcome) {
  const int32_t entry = SettingsEntryAt(screens, screens.cursor);
  if (entry < 0) return;
  const SettingRow& row = kSettingRows[entry];
  const int32_t scale = settings.scale;
  ChangeRow(row, settings, by);
  // No window larger than the screen it is on.
  if (row.number == &Settings::scale) {
    settings.scale = std::min(settings.scale, WindowScaleLimit());
    if (settings.scale == scale) return;
  }
  if (row.preview == Preview::Music) outcome.previewMusic = true;
  if (row.preview == Preview::Effects) outcome.previewSfx = static_cast<int32_t>(Sfx::Jump);
  outcome.changed = true;
}

void ChooseOnSettings(Screens& screens, Settings& settings, ScreenOutcome& outcome) {
  switch (SettingsEntryAt(screens, screens.cursor)) {
    case kKeysPage:
      Go(screens, Page::Keys);
      return;
    case kControlsPage:
      screens.settingsBack = Page::Settings;
      Go(screens, Page::Controls);
      return;
    case kSettingsBack:
      Back(screens, outcome);
      return;
    default:
      // Choosing a number or a size steps it up; a switch turns over.
      ChangeSetting(screens, settings, +1, outcome);
      return;
  }
}

void ChooseOnPause(Screens& screens, ScreenOutcome& outcome) {
  switch (screens.cursor) {
    case kResume:
      Go(screens, Page::None);
      outcome.resume = true;
      return;
    case kPauseSettings:
      Go(screens, Page::Settings);
      return;
    case kPauseControls:
      Go(screens, Page::Controls);
      return;
    default:
      Go(screens, Page::None);
      outcome.resume = true;
      outcome.endRun = true;
      return;
  }
}

// The menus choose with Jump's keys and go back with Back's.
constexpr int32_t kChooseAction = 1;
constexpr int32_t kBackAction = 2;

const int32_t* CodesOf(const Bindings& bindings, Device device, int32_t action) {
  return device == Device::Keyboard ? bindings.keys[action] : bindings.buttons[action];
}

// Whether `action` in `a` and `other` in `b` share a key (or button).
bool Share(const Bindings& a, int32_t action, const Bindings& b, int32_t other, Device device) {
  const int32_t empty = device == Device::Keyboard ? kNoKey : kNoButton;
  for (int32_t i = 0; i < kSlots; ++i) {
    for (int32_t j = 0; j < kSlots; ++j) {
      const int32_t code = CodesOf(a, device, action)[i];
      if (code != empty && code == CodesOf(b, device, other)[j]) return true;
    }
  }
  return false;
}

// A binding takes the menus' keys away when choose or back keeps none of the keys it had, or
// a key moves between them (Jump onto X hands Back the Z: X then chooses, Z goes back).
bool TakesMenuKeys(const Bindings& before, const Bindings& after, Device device) {
  for (const int32_t action : {kChooseAction, kBackAction}) {
    if (Share(before, action, before, action, device) &&
        !Share(before, action, after, action, device)) {
      return true;
    }
  }
  return Share(before, kChooseAction, after, kBackAction, device) ||
         Share(before, kBackAction, after, kChooseAction, device);
}

// Waiting on the keys page: the next key (or button, in the pad columns) is bound to the chosen
// place, swapped with wherever it was. A press of the other kind, or of a key the shell keeps
// (pause, help), leaves the binding as it was.
void BindPressed(Screens& screens, Settings& settings, uint32_t pressed, RawPress raw,
                 ScreenOutcome& outcome) {
  if (raw.device == 0 && (pressed & (kPressPause | kPressHelp)) == 0) return;
  screens.waiting = 0;
  const bool pad = screens.column >= kSlots;
  const Device device = pad ? Device::Pad : Device::Keyboard;
  if ((pressed & (kPressPause | kPressHelp)) != 0 || raw.device != (pad ? 2 : 1)) return;
  const int32_t slot = screens.column % kSlots;
  Bindings bound = settings.bindings;
  if (!Bind(bound, device, screens.cursor, slot, raw.code)) return;
  if (TakesMenuKeys(settings.bindings, bound, device)) {
    screens.confirming = pad ? 2 : 1;
    screens.pending = bound;
    return;
  }
  settings.bindings = bound;
  outcome.changed = true;
}

// A binding that waits is kept by a press of its own choose key, and dropped by any other.
void ConfirmPressed(Screens& screens, Settings& settings, uint32_t pressed, RawPress raw,
                    ScreenOutcome& outcome) {
  uint32_t keys = pressed;  // a touch button holds a game key itself
  if (raw.device == 1) keys = KeyPresses(screens.pending, raw.code);
  if (raw.device == 2) keys = ButtonPresses(screens.pending, raw.code);
  if ((keys & kKeyZ) != 0) {
    settings.bindings = screens.pending;
    outcome.changed = true;
  }
  screens.confirming = 0;
}

}  // namespace

void OpenScreen(Screens& screens, Page page, bool inRun, bool onPage) {
  screens = Screens{};
  screens.back = inRun ? Page::Pause : Page::None;
  screens.onPage = onPage ? 1 : 0;
  Go(screens, page);
}

ScreenOutcome PressOnScreens(Screens& screens, Settings& settings, uint32_t pressed, RawPress raw) {
  ScreenOutcome outcome{false, false, false, -1, false};
  screens.online = ShowsScoresRow(settings) ? 1 : 0;
  if (screens.page == Page::None) return outcome;
  if (screens.page == Page::Keys && screens.confirming) {
    ConfirmPressed(screens, settings, pressed, raw, outcome);
    return outcome;
  }
  if (screens.page == Page::Keys && screens.waiting) {
    BindPressed(screens, settings, pressed, raw, outcome);
    return outcome;
  }
  // The pause key closes every screen at once.
  if ((pressed & kPressPause) != 0) {
    Go(screens, Page::None);
    outcome.resume = true;
    return outcome;
  }
  const int32_t lines = Lines(screens);
  // One press at a time, in this order, as the title menu takes them.
  if ((pressed & kKeyZ) != 0) {
    switch (screens.page) {
      case Page::Pause:
        ChooseOnPause(screens, outcome);
        break;
      case Page::Settings:
        ChooseOnSettings(screens, settings, outcome);
        break;
      case Page::Keys:
        if (screens.cursor < kActions) {
          screens.waiting = 1;
        } else if (screens.cursor == kResetKeys) {
          settings.bindings = DefaultBindings();
          outcome.changed = true;
        } else {
          Back(screens, outcome);
        }
        break;
      default:
        Back(screens, outcome);
        break;
    }
  } else if ((pressed & (kKeyX | kKeyEscape)) != 0) {
    Back(screens, outcome);
  } else if ((pressed & kKeyUp) != 0) {
    screens.cursor = screens.cursor == 0 ? lines - 1 : screens.cursor - 1;
  } else if ((pressed & kKeyDown) != 0) {
    screens.cursor = screens.cursor + 1 >= lines ? 0 : screens.cursor + 1;
  } else if ((pressed & (kKeyLeft | kKeyRight)) != 0) {
    const int32_t by = (pressed & kKeyLeft) != 0 ? -1 : +1;
    if (screens.page == Page::Settings) ChangeSetting(screens, settings, by, outcome);
    if (screens.page == Page::Keys) screens.column = (screens.column + kColumns + by) % kColumns;
  }
  return outcome;
}

int32_t PageLineCount(const Screens& screens) { return Lines(screens); }
