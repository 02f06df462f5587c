#include "shell/screens.h"

#include <cstdio>
#include <cstring>

#include "game/manifest.h"
#include "platform/platform.h"
#include "shell/options.h"

namespace {

enum PauseLine : int32_t { kResume, kPauseSettings, kPauseControls, kEndRun, kPauseLines };
enum SettingsLine : int32_t {
  kMusic,
  kEffects,
  kMute,
  kScale,
  kFullscreen,
  kFill,
  kOnline,  // only with a high-score server and a name set
  kKeysPage,
  kControlsPage,
  kSettingsBack,
  kSettingsLines
};
constexpr int32_t kResetKeys = kActions;  // the keys page: one line per action, then these
constexpr int32_t kKeysBack = kActions + 1;
constexpr int32_t kColumns = 4;  // two keyboard keys, two pad buttons

// The settings page's line at `cursor`, and the cursor of `line`: without the server's row the
// lines below it move up one.
int32_t SettingsLineAt(const Screens& screens, int32_t cursor) {
  return !screens.online && cursor >= kOnline ? cursor + 1 : cursor;
}
int32_t CursorAt(const Screens& screens, int32_t line) {
  return !screens.online && line > kOnline ? line - 1 : line;
}

int32_t Lines(const Screens& screens) {
  switch (screens.page) {
    case Page::Pause:
      return kPauseLines;
    case Page::Settings:
      return screens.online ? kSettingsLines : kSettingsLines - 1;
    case Page::Keys:
      return kKeysBack + 1;
    case Page::Controls:
      return 1;  // read only: any choice goes back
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
    case Page::None:
      Go(screens, Page::None);
      outcome.resume = true;
      return;
  }
}

int32_t Step(int32_t value, int32_t by, int32_t low, int32_t high) {
  const int32_t next = value + by;
  return next < low ? low : next > high ? high : next;
}

void ChangeSetting(Screens& screens, Settings& settings, int32_t by, ScreenOutcome& outcome) {
  switch (SettingsLineAt(screens, screens.cursor)) {
    case kMusic:
      settings.musicVolume = Step(settings.musicVolume, by, 0, kMaxVolume);
      outcome.previewMusic = true;
      break;
    case kEffects:
      settings.effectsVolume = Step(settings.effectsVolume, by, 0, kMaxVolume);
      outcome.previewSfx = static_cast<int32_t>(Sfx::Jump);
      break;
    case kMute:
      settings.mute = !settings.mute;
      break;
    case kScale:
      settings.scale = Step(settings.scale, by, 0, kMaxScale);
      break;
    case kFullscreen:
      settings.fullscreen = !settings.fullscreen;
      break;
    case kFill:
      settings.fillScreen = !settings.fillScreen;
      break;
    case kOnline:
      settings.scoresSend = !settings.scoresSend;
      break;
    default:
      return;
  }
  outcome.changed = true;
}

void ChooseOnSettings(Screens& screens, Settings& settings, ScreenOutcome& outcome) {
  switch (SettingsLineAt(screens, screens.cursor)) {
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
    case kMusic:
    case kEffects:
    case kScale:
      ChangeSetting(screens, settings, +1, outcome);
      return;
    default:
      ChangeSetting(screens, settings, 0, outcome);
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
  if (Bind(settings.bindings, device, screens.cursor, slot, raw.code)) outcome.changed = true;
}

}  // namespace

void OpenScreen(Screens& screens, Page page, bool inRun) {
  screens = Screens{};
  screens.back = inRun ? Page::Pause : Page::None;
  Go(screens, page);
}

bool ShowsScoresRow(const Settings& settings) {
  return !settings.scoresServer.empty() && !settings.scoresName.empty();
}

ScreenOutcome PressOnScreens(Screens& screens, Settings& settings, uint32_t pressed, RawPress raw) {
  ScreenOutcome outcome{false, false, false, -1, false};
  screens.online = ShowsScoresRow(settings) ? 1 : 0;
  if (screens.page == Page::None) return outcome;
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

const char* PageTitle(Page page) {
  switch (page) {
    case Page::Pause:
      return "Paused";
    case Page::Settings:
      return "Settings";
    case Page::Keys:
      return "Keys and buttons";
    case Page::Controls:
      return "Controls";
    case Page::None:
      break;
  }
  return "";
}

void PageLine(const Screens& screens, const Settings& settings, int32_t line, char* text,
              int32_t size) {
  const auto out = static_cast<size_t>(size);
  const auto onOff = [](bool on) { return on ? "on" : "off"; };
  text[0] = '\0';
  if (screens.page == Page::Pause) {
    const char* const labels[kPauseLines] = {"Resume", "Settings", "Controls", "End run"};
    if (line >= 0 && line < kPauseLines) std::snprintf(text, out, "%s", labels[line]);
  } else if (screens.page == Page::Settings) {
    switch (SettingsLineAt(screens, line)) {
      case kMusic:
        std::snprintf(text, out, "Music volume    %d", settings.musicVolume);
        break;
      case kEffects:
        std::snprintf(text, out, "Effects volume  %d", settings.effectsVolume);
        break;
      case kMute:
        std::snprintf(text, out, "Mute            %s", onOff(settings.mute));
        break;
      case kScale:
        if (settings.scale == 0) {
          std::snprintf(text, out, "Window size     largest");
        } else {
          std::snprintf(text, out, "Window size     %dx", settings.scale);
        }
        break;
      case kFullscreen:
        std::snprintf(text, out, "Fullscreen      %s", onOff(settings.fullscreen));
        break;
      case kFill:
        std::snprintf(text, out, "Fill the screen %s", onOff(settings.fillScreen));
        break;
      case kOnline:
        std::snprintf(text, out, "Send best runs  %s", onOff(settings.scoresSend));
        break;
      case kKeysPage:
        std::snprintf(text, out, "Keys and buttons");
        break;
      case kControlsPage:
        std::snprintf(text, out, "Controls");
        break;
      case kSettingsBack:
        std::snprintf(text, out, "Back");
        break;
      default:
        break;
    }
  } else if (screens.page == Page::Keys) {
    if (line < kActions) {
      std::snprintf(text, out, "%s", kActionTable[line].label);
    } else if (line == kResetKeys) {
      std::snprintf(text, out, "Reset to defaults");
    } else if (line == kKeysBack) {
      std::snprintf(text, out, "Back");
    }
  }
}
