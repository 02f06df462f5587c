#include "shell/title_menu.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "run/rules.h"
#include "shell/game.h"
#include "shell/session/best_save.h"
#include "shell/session/folders.h"
#include "shell/session/high_score.h"
#include "shell/session/launch.h"

namespace {

constexpr int32_t kMenuX = 100;
constexpr int32_t kMenuTop = 220;
constexpr int32_t kLineHeight = 20;
constexpr int32_t kTextSize = 15;
constexpr int32_t kRepeatFrames = 8;  // a held key is accepted again once this many have passed

// Each label starts with an ideographic space: the cell where the cursor mark sits.
const char* const kStartPage[] = {"\u3000Starts", "\u3000End"};
const char* const kDifficultyPage[] = {"\u3000Easy", "\u3000Normal", "\u3000Hard",
                                       "\u3000Impossible"};

// The keys the menu accepted this frame: at most one.
struct MenuKeys {
  bool decide;
  bool up;
  bool down;
  bool cancel;
};

int32_t LineCount(int32_t page) { return page == 0 ? 2 : 4; }

void DrawLines(const MenuState& menu) {
  const char* const* labels = menu.menuPage == 0 ? kStartPage : kDifficultyPage;
  for (int32_t i = 0; i < LineCount(menu.menuPage); ++i) {
    DrawText(kMenuX, kMenuTop + kLineHeight * i, kBlack, "%s", labels[i]);
  }
}

void DrawCursor(int32_t cursor) {
  DrawText(kMenuX, kMenuTop + kLineHeight * cursor, kBlack, "\u25CF");
}

bool Accept(Input input, Key key, MenuState& menu) {
  if (!Held(input, key) || menu.keyRepeat <= kRepeatFrames) return false;
  menu.keyRepeat = 0;
  return true;
}

// Only one key per frame: accepting any of them restarts the repeat count, so Z wins over Up,
// Up over Down, Down over X.
MenuKeys AcceptKeys(MenuState& menu, Input input) {
  MenuKeys keys;
  keys.decide = Accept(input, kKeyZ, menu);
  keys.up = Accept(input, kKeyUp, menu);
  keys.down = Accept(input, kKeyDown, menu);
  keys.cancel = Accept(input, kKeyX, menu);
  return keys;
}

void MoveCursor(MenuState& menu, const MenuKeys& keys) {
  const int32_t last = LineCount(menu.menuPage) - 1;
  if (keys.up) {
    PlayEffect(Sfx::Cursor);
    menu.cursor -= 1;
    if (menu.cursor < 0) menu.cursor = last;
  }
  if (keys.down) {
    PlayEffect(Sfx::Cursor);
    menu.cursor += 1;
    if (menu.cursor > last) menu.cursor = 0;
  }
}

// Z then X; returns Quit when either leaves the program.
MenuResult DecideOrCancel(MenuState& menu, RunState& run, const MenuKeys& keys) {
  if (keys.decide) {
    PlayEffect(Sfx::Decide);
    if (menu.menuPage == 0) {
      if (menu.cursor == 1) return MenuResult::Quit;
      menu.menuPage = 1;
    } else {
      run.difficulty = menu.cursor + 1;
      menu.startRequested = 1;
    }
  }
  if (keys.cancel) {
    PlayEffect(Sfx::Decide);
    if (menu.menuPage == 0) return MenuResult::Quit;
    menu.menuPage = 0;
    menu.cursor = 0;
  }
  return MenuResult::Continue;
}

}  // namespace

void EnterTitle(Game& game) {
  if (game.launch && game.launch->memoryOnly) {
    SyncHighScoreInMemory(game.run, game.launch->storedHighScore);
  } else if (game.launch && game.launch->record) {
    // Saved by the session's writer after the replay it goes with, never ahead of it.
    char file[kMaxPath];
    SavePath(kHighScoreName, file);
    SyncHighScoreLater(game.run, file, *game.launch);
  } else {
    char file[kMaxPath];
    SavePath(kHighScoreName, file);
    const Synced synced = SyncHighScore(game.run, file);
    // A full disk must not lose a score without a word; the next title tries again.
    if (synced == Synced::Failed && !game.saveWarned) {
      game.saveWarned = 1;
      Warn("cannot save the high score in %s (%s); trying again after the next run", file,
           std::strerror(errno));
    }
  }
  ResetRun(game.run, game.course);
  // QUIRK(menu-repeat-carries-over): keyRepeat is not reset, so after a run the menu ignores
  // keys until it has counted past 8 again.
  game.menu.menuPage = 0;
  game.menu.cursor = 0;
  game.menu.startRequested = 0;
  StopMusic(game.assets.music);
  SetFontSize(kTextSize);
}

// Steps marked "update" change the records; steps marked "draw" only read them.
MenuResult MenuFrame(MenuState& menu, RunState& run, const Assets& assets, Input input) {
  // The screen is never cleared here: the last frame shows through the picture's black pixels.
  DrawLines(menu);  // draw
  SetFontSize(kTextSize);
  DrawCursor(menu.cursor);                        // draw
  DrawImage(0, 0, assets.title, true);            // draw
  const MenuKeys keys = AcceptKeys(menu, input);  // update: keyRepeat
  if (!PumpMessages()) return MenuResult::Closed;
  menu.keyRepeat += 1;  // update

  // QUIRK(menu-drawn-twice): drawn again over the picture with the cursor where it was at the
  // start of the frame; this is what the player sees, so a move shows a frame later.
  const int32_t shownCursor = menu.cursor;
  DrawLines(menu);  // draw
  if (!PumpMessages()) return MenuResult::Closed;
  DrawCursor(shownCursor);  // draw

  MoveCursor(menu, keys);  // update
  if (!PumpMessages()) return MenuResult::Closed;
  if (DecideOrCancel(menu, run, keys) == MenuResult::Quit) return MenuResult::Quit;  // update

  if (!PumpMessages()) return MenuResult::Closed;
  PresentFrame();
  return menu.startRequested ? MenuResult::Start : MenuResult::Continue;
}

bool MenuQuits(const MenuState& menu, Input input) {
  MenuState asked = menu;
  const MenuKeys keys = AcceptKeys(asked, input);
  return menu.menuPage == 0 && ((keys.decide && menu.cursor == 1) || keys.cancel);
}
