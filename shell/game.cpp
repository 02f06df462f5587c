#include "shell/game.h"

#include "platform/platform.h"
#include "run/run_loop.h"

void LoadAssets(Assets& assets) {
  LoadImageFrames("deta/mipo tuzyo.bmp", 6, 6, 30, 20, assets.runFrames);
  LoadImageFrames("deta/mipo tabo.bmp", 2, 2, 30, 20, assets.turboFrames);
  assets.title = LoadImage("deta/taitoruda.JPG");
  assets.background = LoadImage("deta/haikei.JPG");
  assets.slide = LoadImage("deta/mipo suraido.bmp");
  assets.turboIcon = LoadImage("deta/ktabo.bmp");
  assets.lifeIcon = LoadImage("deta/kraihu.bmp");
  assets.gameOver = LoadImage("deta/gemuoba.bmp");
  assets.music = LoadMusic("deta/mipoda.mp3", 245);
}

int32_t GameMain(Game& game) {
  if (!InitKit("mipo")) return -1;
  CheckHighScoreFile(kHighScoreFile);
  if (FolderLocked()) RemoveStaleSaves(kHighScoreFile);
  LoadAssets(game.assets);
  game.assets.black = MakeColor(0, 0, 0);
  ClearSlots(game.course, 0);
  for (;;) {
    game.screen = Screen::Title;
    if (RunTitleMenu(game) != MenuResult::Start) break;
    game.screen = Screen::Run;
    if (!RunLoop(game.run, game.course, game.assets)) break;
  }
  EndKit();
  return 0;
}
