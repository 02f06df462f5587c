#include "shell/game.h"

#include <cstdio>

#include "platform/platform.h"
#include "run/run_loop.h"
#include "shell/launch.h"

void LoadAssets(Assets& assets) {
  char path[kMaxPath];
  auto sheet = [&path](Picture picture, int32_t* handles) {
    const PictureFile& file = PictureOf(picture);
    DataPath(file.name, path);
    LoadImageFrames(path, file.frames, file.frames, file.frameWidth, file.frameHeight, handles);
  };
  auto image = [&path](Picture picture) {
    DataPath(PictureOf(picture).name, path);
    return LoadImage(path);
  };
  DataPath(kWindowIconFile, path);
  SetWindowIcon(path);
  sheet(Picture::RunSheet, assets.runFrames);
  sheet(Picture::TurboSheet, assets.turboFrames);
  assets.title = image(Picture::Title);
  assets.background = image(Picture::Background);
  assets.slide = image(Picture::Slide);
  assets.turboIcon = image(Picture::TurboIcon);
  assets.lifeIcon = image(Picture::LifeIcon);
  assets.gameOver = image(Picture::GameOver);

  char effects[kSfxCount][kMaxPath];
  const char* files[kSfxCount];
  for (int32_t i = 0; i < kSfxCount; ++i) {
    DataPath(kSfxFiles[i], effects[i]);
    files[i] = effects[i];
  }
  SetEffectFiles(files, kSfxCount);
  // Last: the music decodes while the title shows.
  DataPath(kMusicFile, path);
  assets.music = LoadMusic(path, kMusicLoopMs);
}

bool RunLoop(RunState& run, CourseTable& course, const Assets& assets) {
  StartRun(run, course);
  for (;;) {
    // The keys are read once per frame, here, and everything in the frame sees the same ones.
    const FrameResult result = RunFrame(run, course, assets, SampleInput());
    if (result == FrameResult::RunOver) return true;
    if (result == FrameResult::Closed) return false;
  }
}

int32_t GameMain(Game& game, const char* caption) {
  if (!InitKit(caption)) return -1;
  if (!game.launch || !game.launch->memoryOnly) {
    char file[kMaxPath];
    SavePath(kHighScoreName, file);
    // Once warned here, a save that fails later has been explained already.
    game.saveWarned = CheckHighScoreFile(file) ? 1 : 0;
    if (FolderLocked()) RemoveStaleSaves(file);
  }
  LoadAssets(game.assets);
  for (;;) {
    game.screen = Screen::Title;
    if (RunTitleMenu(game) != MenuResult::Start) break;
    game.screen = Screen::Run;
    const bool over = RunLoop(game.run, game.course, game.assets);
    if (game.launch) LaunchRunEnded(*game.launch, !over);
    // QUIRK(close-keeps-old-high-score): the high score is kept on entering the title, so a
    // window closed during a run leaves the stored one as it was.
    if (!over) break;
  }
  if (game.launch) EndLaunch(*game.launch);
  EndKit();
  return 0;
}
