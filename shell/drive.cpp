#include "shell/drive.h"

#include "platform/host.h"
#include "platform/platform.h"
#include "shell/instance_lock.h"
#include "shell/launch.h"
#include "shell/player.h"
#include "shell/screens.h"

namespace {

struct Viewer {
  bool paused;
  bool stopped;
};

void ViewerControls(Viewer& viewer) {
  const uint32_t pressed = TakePressedKeys();
  if ((pressed & (kKeyEscape | kKeyX)) != 0) {
    viewer.stopped = true;
    RequestClose();
  }
  if ((pressed & kKeySpace) != 0) viewer.paused = !viewer.paused;
}

// Between two frames: an inactive or minimised window, or a paused playback, holds the game
// still (the sound plays on). A close is left to the next frame's first pump.
void HoldStill(const Drive& drive, Viewer& viewer) {
  while (PumpMessages()) {
    if (drive.viewer) ViewerControls(viewer);
    if (WindowActive() && !viewer.paused) return;
    WaitForEvents(viewer.paused ? 100 : 250);
  }
}

// The first start shows how to find the controls for this long (frames played).
constexpr int64_t kNoteFrames = 6 * 60;

// What the shell keeps between frames beside the game.
struct Shell {
  const Drive* drive;
  int64_t askedFrame;  // the frame the presses were last asked for, and how often
  int32_t asked;
  Screens screens;
  bool endRun;         // the next frame gets Escape
  uint32_t swallowed;  // keys held when a screen closed: not the game's until let go
  int64_t noteUntil;   // the first start's note shows until this frame
  // What the kit last said of mute and fullscreen: a change is the window's keys at work.
  bool kitMuted;
  bool kitFullscreen;
};

// Keeps as settings what the window's keys (M, F11, Alt+Enter) changed since last looked at.
void FollowWindowKeys(Player& player, Shell& shell, Settings& chosen) {
  const bool muted = Muted();
  const bool fullscreen = Fullscreen();
  if (muted == shell.kitMuted && fullscreen == shell.kitFullscreen) return;
  if (muted != shell.kitMuted) chosen.mute = muted;
  if (fullscreen != shell.kitFullscreen) chosen.fullscreen = fullscreen;
  shell.kitMuted = muted;
  shell.kitFullscreen = fullscreen;
  ChangePlayer(player, chosen);
}

// Applies what the screens changed; the kit then says where it stands.
void Change(Player& player, Shell& shell, const Settings& chosen) {
  ChangePlayer(player, chosen);
  shell.kitMuted = Muted();
  shell.kitFullscreen = Fullscreen();
}

struct Presses {
  uint32_t pressed;
  RawPress raw;
};

Presses TakePresses(Shell& shell) {
  Presses presses{0, RawPress{0, 0}};
  const Drive& drive = *shell.drive;
  if (!drive.pressSource) {
    presses.pressed = TakePressedKeys();
    presses.raw = TakeRawPress();
    return presses;
  }
  const int64_t frame = PresentedFrames();
  if (frame != shell.askedFrame) shell.asked = 0;
  shell.askedFrame = frame;
  drive.pressSource(drive.pressContext, frame, shell.asked++, presses.pressed, presses.raw);
  return presses;
}

// The shell's screens, open until the player closes them: nothing steps meanwhile, and in a
// run the sound holds. A close is left to the next frame's first pump.
void ShowScreens(Game& game, Player& player, Shell& shell, Page page) {
  const bool inRun = game.screen == Screen::Run;
  OpenScreen(shell.screens, page, inRun);
  shell.screens.online = ShowsScoresRow(player.shown) ? 1 : 0;
  if (inRun) HoldSound(true);
  Settings chosen = player.shown;
  DrawScreens(shell.screens, chosen, PadConnected());
  ShowFrame();
  while (shell.screens.page != Page::None && PumpMessages()) {
    WaitForEvents(100);
    const Presses presses = TakePresses(shell);
    const uint32_t pressed = presses.pressed;
    const RawPress raw = presses.raw;
    if (pressed == 0 && raw.device == 0) continue;
    FollowWindowKeys(player, shell, chosen);
    const ScreenOutcome outcome = PressOnScreens(shell.screens, chosen, pressed, raw);
    if (outcome.changed) Change(player, shell, chosen);
    if (outcome.previewSfx >= 0) PreviewEffect(outcome.previewSfx);
    if (outcome.previewMusic) PreviewMusic(game.assets.music);
    shell.endRun = shell.endRun || outcome.endRun;
    if (shell.screens.page != Page::None) {
      DrawScreens(shell.screens, chosen, PadConnected());
      ShowFrame();
    }
  }
  EndOverlay();
  ShowFrame();
  if (inRun) HoldSound(false);
  shell.swallowed = HeldKeys() & 0xFFu;
}

// Between two frames: the pause key and F1 open the screens; the window's own keys (mute,
// fullscreen) are kept as settings.
void ShellBetweenFrames(Game& game, Player& player, Shell& shell) {
  if (shell.noteUntil > 0 && PresentedFrames() >= shell.noteUntil) {
    SetBorderNote("");
    shell.noteUntil = 0;
  }
  const uint32_t pressed = TakePresses(shell).pressed;
  Page page = Page::None;
  if ((pressed & kPressHelp) != 0) {
    page = Page::Controls;
    SetBorderNote("");
    shell.noteUntil = 0;
  } else if ((pressed & kPressPause) != 0) {
    page = game.screen == Screen::Run ? Page::Pause : Page::Settings;
  }
  Settings chosen = player.shown;
  FollowWindowKeys(player, shell, chosen);
  if (page != Page::None) ShowScreens(game, player, shell, page);
}

// The keys a frame gets once the shell has had its say: keys still held from a screen are not
// the game's until let go, and "End run" is an Escape, recorded as the key would be.
Input ShellInput(Shell& shell, Input input) {
  shell.swallowed &= input.held;
  input.held &= ~shell.swallowed;
  if (shell.endRun) input.held |= kKeyEscape;
  shell.endRun = false;
  return input;
}

}  // namespace

Ended DriveGame(Game& game, const Drive& drive) {
  // A refused second copy starts nothing, not even the font search.
  if (drive.lockFile && !LockSaveFolder(drive.lockFile)) {
    Warn("another copy of mipo is already running in this folder");
    return Ended::CannotStart;
  }
  PrefetchAssets();
  if (!InitKit(drive.caption)) {
    UnlockSaveFolder();
    return Ended::CannotStart;
  }
  BeginGame(game);
  Viewer viewer{};
  Shell shell{};
  shell.drive = &drive;
  shell.askedFrame = -1;
  if (drive.player) {
    ApplyPlayer(*drive.player);
    shell.kitMuted = Muted();
    shell.kitFullscreen = Fullscreen();
    if (drive.player->firstStart) {
      SetBorderNote("F1: controls");
      shell.noteUntil = kNoteFrames;
      // Shown once: from now on there is a settings file.
      if (!drive.player->saver.path.empty()) RequestSave(drive.player->saver, drive.player->file);
    }
  }
  for (;;) {
    HoldStill(drive, viewer);
    if (drive.player) ShellBetweenFrames(game, *drive.player, shell);
    // The keys are read once per frame, here, and everything in the frame sees the same ones.
    const int64_t frame = PresentedFrames();
    const Input input = drive.player ? ShellInput(shell, SampleInput()) : SampleInput();
    if (game.launch) LaunchFrame(*game.launch, frame, input);
    if (StepFrame(game, input) == Step::End) break;
    // At four times the speed only every fourth frame is shown, with no waiting between.
    const bool fast = drive.viewer && (HeldKeys() & kKeyRight) != 0;
    if (HasWindow() && !(fast && frame % 4 != 3)) {
      PaceFrame();
      ShowFrame();
    }
  }
  EndGame(game);
  if (drive.player) FinishSaving(drive.player->saver);
  const bool byPlayer = ClosedByPlayer() || viewer.stopped;
  EndKit();
  UnlockSaveFolder();
  return byPlayer ? Ended::ByPlayer : Ended::Played;
}
