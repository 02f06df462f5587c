// The title menu: its start page and its difficulty page, one frame at a time.
#pragma once

#include <cstdint>

#include "game/assets.h"
#include "game/run_state.h"
#include "platform/platform.h"

struct MenuState {
  int32_t menuPage;  // 0 start page, 1 difficulty page
  int32_t cursor;
  int32_t keyRepeat;  // frames since a menu key was last accepted
  int32_t startRequested;
};

enum class MenuResult : int32_t { Continue, Start, Quit, Closed };

struct Game;

// Work done on every entry to the title screen, before its first frame.
void EnterTitle(Game& game);
// One title-menu frame with the frame's keys, presented unless the menu quits or the window
// closes.
MenuResult MenuFrame(MenuState& menu, RunState& run, const Assets& assets, Input input);
// Whether MenuFrame would quit on these keys, asked before it runs.
bool MenuQuits(const MenuState& menu, Input input);
