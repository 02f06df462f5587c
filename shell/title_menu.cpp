#include "platform/platform.h"
#include "shell/game.h"

namespace {

constexpr int32_t kMenuX = 100;
constexpr int32_t kMenuTop = 220;
constexpr int32_t kLineHeight = 20;
constexpr int32_t kRepeatFrames = 8;  // a held key is accepted again once this many have passed

// Each label starts with an ideographic space: the cell where the cursor mark sits.
const char* const kStartPage[] = {"\u3000Starts", "\u3000End"};
const char* const kDifficultyPage[] = {"\u3000Easy", "\u3000Normal", "\u3000Hard",
                                       "\u3000Impossible"};

int32_t LineCount(int32_t page) { return page == 0 ? 2 : 4; }

void DrawLines(const MenuState& menu, uint32_t black) {
  const char* const* labels = menu.menuPage == 0 ? kStartPage : kDifficultyPage;
  for (int32_t i = 0; i < LineCount(menu.menuPage); ++i) {
    DrawText(kMenuX, kMenuTop + kLineHeight * i, black, "%s", labels[i]);
  }
}

void DrawCursor(int32_t cursor, uint32_t black) {
  DrawText(kMenuX, kMenuTop + kLineHeight * cursor, black, "\u25CF");
}

bool Accept(int32_t key, MenuState& menu) {
  if (!KeyDown(key) || menu.keyRepeat <= kRepeatFrames) return false;
  menu.keyRepeat = 0;
  return true;
}

}  // namespace

void EnterTitle(Game& game) {
  SyncHighScore(game.run, kHighScoreFile);
  ResetRun(game.run, game.course);
  game.menu.menuPage = 0;
  game.menu.cursor = 0;
  game.menu.startRequested = 0;
  StopMusic(game.assets.music);
  SetFontSize(15);
}

MenuResult MenuFrame(MenuState& menu, RunState& run, const Assets& assets) {
  // The screen is never cleared here: the last frame shows through the picture's black pixels.
  DrawLines(menu, assets.black);
  SetFontSize(15);
  DrawCursor(menu.cursor, assets.black);
  DrawImage(0, 0, assets.title, true);

  // Only one key per frame: accepting any of them restarts the repeat count.
  const bool decide = Accept(kKeyZ, menu);
  const bool up = Accept(kKeyUp, menu);
  const bool down = Accept(kKeyDown, menu);
  const bool cancel = Accept(kKeyX, menu);

  if (!PumpMessages()) return MenuResult::Closed;
  menu.keyRepeat += 1;

  // Drawn again over the picture; this is what the player sees, so a move shows a frame later.
  const int32_t shownCursor = menu.cursor;
  DrawLines(menu, assets.black);
  if (!PumpMessages()) return MenuResult::Closed;
  DrawCursor(shownCursor, assets.black);

  const int32_t last = LineCount(menu.menuPage) - 1;
  if (up) {
    PlayEffect("deta/kasoru.mp3");
    menu.cursor -= 1;
    if (menu.cursor < 0) menu.cursor = last;
  }
  if (down) {
    PlayEffect("deta/kasoru.mp3");
    menu.cursor += 1;
    if (menu.cursor > last) menu.cursor = 0;
  }
  if (!PumpMessages()) return MenuResult::Closed;

  if (decide) {
    PlayEffect("deta/kettei.mp3");
    if (menu.menuPage == 0) {
      if (menu.cursor == 1) return MenuResult::Quit;
      menu.menuPage = 1;
    } else {
      run.difficulty = menu.cursor + 1;
      menu.startRequested = 1;
    }
  }
  if (cancel) {
    PlayEffect("deta/kettei.mp3");
    if (menu.menuPage == 0) return MenuResult::Quit;
    menu.menuPage = 0;
    menu.cursor = 0;
  }

  if (!PumpMessages()) return MenuResult::Closed;
  PresentFrame();
  return menu.startRequested ? MenuResult::Start : MenuResult::Continue;
}

MenuResult RunTitleMenu(Game& game) {
  EnterTitle(game);
  for (;;) {
    const MenuResult result = MenuFrame(game.menu, game.run, game.assets);
    if (result != MenuResult::Continue) return result;
  }
}
