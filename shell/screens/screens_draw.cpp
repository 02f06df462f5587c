// Drawing the shell's screens on the window's overlay: the game's last picture dimmed, a panel,
// the page's lines in the game's font (15 px: 8 px half-width cells), the chosen line marked.
// Pad buttons are drawn as the pad in use labels them (screens_pad.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bindings.h"
#include "platform/core/key_codes.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "shell/screens/panel.h"
#include "shell/screens/screens.h"
#include "shell/screens/screens_pad.h"
#include "shell/screens/settings_table.h"

namespace {

// The game's keys a pad footer shows (a keyboard footer names any action by number).
constexpr int32_t kChoose = 1;  // Jump
constexpr int32_t kGoBack = 2;  // Back

// The keys page's rows sit lower, under their columns' headings.
constexpr int32_t kKeysDrop = 10;

// A key's name cut to `cells` half-width cells.
void KeyName(int32_t x, int32_t y, int32_t code, int32_t cells, uint32_t color) {
  char name[32];
  std::snprintf(name, sizeof name, "%s",
                code == kNoKey ? "-" : ShownCodeName(Device::Keyboard, code));
  // A name longer than `cells` has a byte at that index, so the cut stays inside the buffer. The
  // keys page passes 9: 72 px of text, within the 76 px its bar reaches to the right of x.
  if (static_cast<int32_t>(std::strlen(name)) > cells) name[cells] = '\0';
  DrawText(x, y, color, "%s", name);
}

// The first key, or pad button, the player bound to `action`: what a footer names for it.
const char* BoundKey(const Settings& settings, int32_t action) {
  // Slots are tried in order and empty ones passed over, so a key bound only in the second slot is
  // still found.
  for (const int32_t code : settings.bindings.keys[action]) {
    if (code != kNoKey) return ShownCodeName(Device::Keyboard, code);
  }
  return "-";
}
// Gives the button's code rather than its label, so that Footer can draw it as a glyph and
// BoundButtonLabel can turn it into text.
int32_t BoundButton(const Settings& settings, int32_t action) {
  for (const int32_t button : settings.bindings.buttons[action]) {
    if (button != kNoButton) return button;
  }
  return kNoButton;
}
const char* BoundButtonLabel(const Settings& settings, int32_t action) {
  const int32_t button = BoundButton(settings, action);
  return button == kNoButton ? "-" : PadLabel(button, ConnectedPadFamily());
}

// The keys the shell keeps for itself work only while no action takes them.
const char* PauseKey(const Settings& settings) {
  // P is tried before Pause, so when an action has taken P the footer names Pause instead, and "-"
  // when both are taken.
  for (const int32_t code : {kScancodeP, kScancodePause}) {
    if (KeyPresses(settings.bindings, code) == kPressPause)
      return ShownCodeName(Device::Keyboard, code);
  }
  return "-";
}
const char* HelpKey(const Settings& settings) {
  return KeyPresses(settings.bindings, kScancodeF1) == kPressHelp
             ? ShownCodeName(Device::Keyboard, kScancodeF1)
             : "-";
}
// The Online screen opens with O, or Y on a pad (online_screen.h).
bool Unbound(const Settings& settings, Device device, int32_t code) {
  // Both slots of every action are searched, since a code bound in either one is no longer free
  // for the shell.
  for (int32_t action = 0; action < kActions; ++action) {
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      const int32_t bound = device == Device::Keyboard ? settings.bindings.keys[action][slot]
                                                       : settings.bindings.buttons[action][slot];
      if (bound == code) return false;
    }
  }
  return true;
}
const char* OnlineKey(const Settings& settings, bool pad) {
  if (pad) {
    return Unbound(settings, Device::Pad, kButtonY) ? PadLabel(kButtonY, ConnectedPadFamily())
                                                    : "-";
  }
  return Unbound(settings, Device::Keyboard, kScancodeO)
             ? ShownCodeName(Device::Keyboard, kScancodeO)
             : "-";
}

// What a footer's "{c}" stands for, or null for no such name.
const char* Named(const Settings& settings, char c, bool pad) {
  // The digit is the action's index, so '6' reads the bindings of action 6; the upper bound keeps
  // the index inside the tables.
  if (c >= '0' && c < '0' + kActions) {
    return pad ? BoundButtonLabel(settings, c - '0') : BoundKey(settings, c - '0');
  }
  switch (c) {
    case 'p':
      return pad ? PadLabel(kButtonStart, ConnectedPadFamily()) : PauseKey(settings);
    case 'h':
      return pad ? "-" : HelpKey(settings);
    case 'o':
      return OnlineKey(settings, pad);
    default:
      // Null differs from "-": it makes FooterText copy the braces as plain text, while "-" is
      // printed as the name.
      return nullptr;
  }
}

// The bindings a waiting choice would give, to name its keys.
Settings Pending(const Screens& screens, const Settings& settings) {
  // Works on a copy, so the real settings stay untouched until the binding is confirmed. With
  // nothing waiting the copy is unchanged, which lets callers use this without checking first.
  Settings pending = settings;
  if (screens.page == Page::Keys && screens.confirming) pending.bindings = screens.pending;
  return pending;
}

constexpr int32_t kFooterY = kScreenHeight - kPanelTop - 18;

// The footer as glyphs on a pad: choose, back and, in a run, resume; any other text as it reads.
void Footer(const Screens& screens, const Settings& settings, bool pad) {
  char line[96];
  PageFooter(screens, settings, line, sizeof line, pad);
  const bool inRun = screens.back == Page::Pause;
  // While a binding waits, the footer is a sentence about keeping or undoing it, which the fixed
  // choose and back glyphs below cannot say, so it is drawn as text on a pad too.
  if (!pad || screens.confirming) {
    DrawText(kPanelLeft, kFooterY, kPanelFaint, "%s", line);
    return;
  }
  const PadFamily family = ConnectedPadFamily();
  int32_t x = kPanelLeft;
  // Moves x on by the width PadGlyph returns; an unbound action draws nothing and takes no room.
  const auto glyph = [&](int32_t button) {
    if (button != kNoButton) x += PadGlyph(x, kFooterY, button, family);
  };
  glyph(BoundButton(settings, kChoose));
  DrawText(x, kFooterY, kPanelFaint, "choose ");
  // "choose " is 7 cells of 8 px, so the next glyph starts 56 px on; "back " below takes 5 cells,
  // 40 px. Changing either word means changing its count.
  x += 8 * 7;
  glyph(BoundButton(settings, kGoBack));
  DrawText(x, kFooterY, kPanelFaint, "back ");
  x += 8 * 5;
  if (!inRun) return;
  glyph(kButtonStart);
  DrawText(x, kFooterY, kPanelFaint, "resume");
}

void DrawKeys(const Screens& screens, const Settings& shown) {
  // A binding waiting to be kept shows as it would be.
  const Settings settings = Pending(screens, shown);
  // Two keyboard columns, then two pad columns, as screens.column numbers them. The first bar ends
  // at 112 + 76 = 188 and the second starts at 192 - 3 = 189, so the keyboard bars do not overlap.
  const int32_t columns[4] = {112, 192, 272, 320};
  DrawText(columns[0], PanelLineY(0) - kPanelLineHeight + kKeysDrop, kPanelFaint, "keyboard");
  DrawText(columns[2], PanelLineY(0) - kPanelLineHeight + kKeysDrop, kPanelFaint, "pad");
  for (int32_t action = 0; action < kActions; ++action) {
    const int32_t y = PanelLineY(action) + kKeysDrop;
    for (int32_t column = 0; column < 4; ++column) {
      // With the cursor on the reset or back line no action matches, so no cell is marked.
      const bool chosen = screens.cursor == action && screens.column == column;
      const int32_t x = columns[column];
      if (chosen) FillRect(x - 3, y - 1, x + (column < 2 ? 76 : 46), y + 17, kPanelBar);
      if (chosen && screens.waiting) {
        // The prompt has to fit its bar: 8 cells are 64 px of the keyboard's 76, and the pad's 46
        // px only has room for the 5 cells of the short one.
        DrawText(x, y, kPanelChosen, column < 2 ? "press..." : "press");
      } else if (column < 2) {
        KeyName(x, y, settings.bindings.keys[action][column], 9,
                chosen ? kPanelChosen : kPanelText);
      } else {
        // Columns 2 and 3 are the pad's slots 0 and 1.
        const int32_t button = settings.bindings.buttons[action][column - 2];
        if (button == kNoButton) {
          DrawText(x, y, chosen ? kPanelChosen : kPanelText, "-");
        } else {
          PadGlyph(x, y, button, ConnectedPadFamily());
        }
      }
    }
  }
}

void DrawControls(const Settings& settings, bool pad, bool onPage) {
  const PadFamily family = ConnectedPadFamily();
  // Indexed by action, so the order has to follow the bindings' own: 1 is the choose action and 2
  // the back action, as in the footers.
  const char* const what[kActions] = {"end the run", "jump, choose", "back",      "turbo",
                                      "up",          "slide, down",  "walk left", "walk right"};
  for (int32_t action = 0; action < kActions; ++action) {
    const int32_t y = PanelLineY(action) - 4;
    DrawText(kPanelLeft + 8, y, kPanelText, "%s", what[action]);
    // The first key bound, in whichever slot.
    char key[10];
    // The buffer holds nine characters, which end at 168 + 72 = 240, short of the pad glyphs at
    // 256.
    std::snprintf(key, sizeof key, "%s", BoundKey(settings, action));
    DrawText(168, y, kPanelChosen, "%s", key);
    if (pad) {
      int32_t x = 256;
      // Unlike the keyboard column, this shows the buttons of both slots side by side, and an
      // empty slot leaves no gap.
      for (int32_t slot = 0; slot < kSlots; ++slot) {
        const int32_t button = settings.bindings.buttons[action][slot];
        if (button != kNoButton) x += PadGlyph(x, y, button, family);
      }
    }
  }
  const int32_t y = PanelLineY(kActions) - 2;
  char line[96];
  DrawText(kPanelLeft + 8, y, kPanelText, "pause");
  // The size of 10, not the buffer's own, cuts the name to nine characters like the keys above it.
  FooterText(settings, "{p}", line, 10);
  DrawText(168, y, kPanelChosen, "%s", line);
  if (pad) PadGlyph(256, y, kButtonStart, family);
  if (onPage) {
    // The touch buttons sit under the picture, each holding one of the game's keys.
    DrawText(kPanelLeft + 8, y + kPanelLineHeight, kPanelText, "touch");
    DrawText(168, y + kPanelLineHeight, kPanelChosen, "the buttons under the picture");
  } else {
    // The title's way to the boards (online_screen.h).
    DrawText(kPanelLeft + 8, y + kPanelLineHeight, kPanelText, "online");
    FooterText(settings, "{o}", line, 10);
    DrawText(168, y + kPanelLineHeight, kPanelChosen, "%s", line);
    // Named gives "-" when an action has taken Y, and then no glyph is drawn for it.
    const bool padOnline = std::strcmp(Named(settings, 'o', true), "-") != 0;
    if (pad && padOnline) PadGlyph(256, y + kPanelLineHeight, kButtonY, family);
  }
  char keys[96];
  // Filled in two passes: this one settles the fullscreen hint and the mute key and leaves "{h}"
  // for FooterText. That call reads one buffer while writing the other, so the two must stay
  // separate.
  std::snprintf(line, sizeof line, "{h} controls  %s%s mute", onPage ? "" : "F11 fullscreen  ",
                ShownCodeName(Device::Keyboard, kScancodeM));
  FooterText(settings, line, keys, sizeof keys);
  DrawText(kPanelLeft + 8, y + 2 * kPanelLineHeight, kPanelFaint, "%s", keys);
}

}  // namespace

// `size` must be at least 1, as the terminator is written before anything else. The text is
// terminated again after each step, so it can stop at any point when room runs out.
void FooterText(const Settings& settings, const char* text, char* out, int32_t size, bool pad) {
  size_t length = 0;
  const size_t room = static_cast<size_t>(size);
  out[0] = '\0';
  for (const char* c = text; *c && length + 1 < room; ++c) {
    // The tests run left to right and stop at the terminator, so a lone "{" at the end of the text
    // is not read past.
    const char* name = c[0] == '{' && c[1] && c[2] == '}' ? Named(settings, c[1], pad) : nullptr;
    if (name) {
      const int written = std::snprintf(out + length, room - length, "%s", name);
      // snprintf returns the length it wanted, not what it wrote. With room for 10, 6 characters
      // used and a name of 8, the sum of 14 is held to 9, and the loop ends.
      length = std::min(length + static_cast<size_t>(std::max(written, 0)), room - 1);
      // With the loop's own step this passes all three characters of "{n}".
      c += 2;
    } else {
      out[length++] = *c;
      out[length] = '\0';
    }
  }
}

void PageFooter(const Screens& screens, const Settings& settings, char* out, int32_t size,
                bool pad) {
  // OpenScreen sets `back` to Pause only in a run, so it tells whether there is a game to resume.
  const bool inRun = screens.back == Page::Pause;
  const char* text = screens.page == Page::Controls
                         ? (inRun ? "{1} or {2}: back   {p}: resume" : "{1} or {2}: back")
                     : screens.page == Page::Settings ? "{1}: choose  {6}/{7}: change  {2}: back"
                     : inRun                          ? "{1}: choose  {2}: back  {p}: resume"
                                                      : "{1}: choose  {2}: back";
  if (screens.page == Page::Keys && screens.confirming) {
    // Named in the keys it would give, on the device it binds.
    pad = screens.confirming == 2;
    // When the new bindings would leave the choose action without a key on this device, the footer
    // offers only the undo, as "-: keep these keys" would name nothing to press.
    const bool chooses = std::strcmp(Named(Pending(screens, settings), '1', pad), "-") != 0;
    text = chooses ? "{1}: keep these keys   any other key: undo" : "any key: undo";
  }
  FooterText(Pending(screens, settings), text, out, size, pad);
}

void PageNote(const Screens& screens, const Settings& settings, char* out, int32_t size) {
  out[0] = '\0';
  // The empty text tells DrawScreens that there is no note to draw.
  if (screens.page != Page::Keys || !screens.confirming) return;
  const Settings pending = Pending(screens, settings);
  const bool pad = screens.confirming == 2;
  const char* choose = Named(pending, '1', pad);
  const char* back = Named(pending, '2', pad);
  // Built from the waiting bindings: with Jump moved onto X and Back handed the Z, it reads "Now X
  // chooses and Z goes back."
  std::snprintf(out, static_cast<size_t>(size), "Now %s chooses and %s goes back.",
                std::strcmp(choose, "-") != 0 ? choose : "nothing",
                std::strcmp(back, "-") != 0 ? back : "nothing");
}

void DrawScreens(const Screens& screens, const Settings& settings, bool pad) {
  // In the window only: headless, the drawing calls would reach the game's own picture.
  if (screens.page == Page::None || !HasWindow()) return;
  // Comes before the first drawing call, so that what follows lands on the overlay and not in the
  // game's picture.
  BeginOverlay(kPanelDim);
  SetFontSize(kPanelTextSize);
  DrawPanel(PageTitle(screens.page));
  // This page has its own layout of keys and glyphs, so it skips the line list and its chosen
  // mark.
  if (screens.page == Page::Controls) {
    DrawControls(settings, pad, screens.onPage != 0);
    Footer(screens, settings, pad);
    return;
  }
  const int32_t lines = PageLineCount(screens);
  for (int32_t line = 0; line < lines; ++line) {
    char text[64];
    PageLine(screens, settings, line, text, sizeof text);
    // On an action's row DrawKeys marks the single chosen cell instead, so the dot is left to the
    // reset and back lines.
    const bool chosen = line == screens.cursor && !(screens.page == Page::Keys && line < kActions);
    // The same drop as in DrawKeys, which keeps each label level with its keys.
    const int32_t y = PanelLineY(line) + (screens.page == Page::Keys ? kKeysDrop : 0);
    if (chosen) DrawText(kPanelLeft, y, kPanelChosen, "\u25CF");
    DrawText(kPanelLeft + 16, y, chosen ? kPanelChosen : kPanelText, "%s", text);
  }
  if (screens.page == Page::Keys) DrawKeys(screens, settings);
  char note[96];
  PageNote(screens, settings, note, sizeof note);
  if (note[0]) DrawText(kPanelLeft, kFooterY - kPanelLineHeight, kPanelChosen, "%s", note);
  Footer(screens, settings, pad);
}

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
    case Page::PlayAgain:
      return "Thanks for playing";
    case Page::Online:
      return "Online";
    case Page::None:
      break;
  }
  return "";
}

void PageLine(const Screens& screens, const Settings& settings, int32_t line, char* text,
              int32_t size) {
  const auto out = static_cast<size_t>(size);
  text[0] = '\0';
  if (screens.page == Page::Pause) {
    const char* const labels[] = {"Resume", "Settings", "Controls", "End run"};
    // The labels follow the order of PauseLine in screens.cpp, by which ChooseOnPause acts on the
    // cursor; a new line has to be added in both.
    if (line >= 0 && line < 4) std::snprintf(text, out, "%s", labels[line]);
  } else if (screens.page == Page::Settings) {
    // Rows hidden on this platform are already left out, so `line` counts visible lines only. Past
    // either end the entry is kSettingsBack, which reads "Back".
    const int32_t entry = SettingsEntryAt(screens, line);
    // Entries from 0 up index kSettingRows, while the links to other pages are negative.
    if (entry >= 0) {
      RowLine(kSettingRows[entry], settings, text, size);
    } else {
      std::snprintf(text, out, "%s",
                    entry == kKeysPage       ? "Keys and buttons"
                    : entry == kControlsPage ? "Controls"
                                             : "Back");
    }
  } else if (screens.page == Page::PlayAgain) {
    std::snprintf(text, out, "Play again");
  } else if (screens.page == Page::Keys) {
    // `line` must not be negative here, as only the upper end is tested. The two lines after the
    // actions match kResetKeys and kKeysBack in screens.cpp.
    if (line < kActions) {
      std::snprintf(text, out, "%s", kActionTable[line].label);
    } else if (line == kActions) {
      std::snprintf(text, out, "Reset to defaults");
    } else if (line == kActions + 1) {
      std::snprintf(text, out, "Back");
    }
  }
}
