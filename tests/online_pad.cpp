// For window_online.sh: the game in a real window, as `mipo` plays it with the Online screen,
// worked by a pad alone: SDL's virtual joystick, plugged in once the window is up and pressed
// from a thread of its own with a player's pauses. The pad opens the Online screen (Y), enters
// the name "Pad" on the letter grid, turns sending on, plays today's challenge (the day's seed
// from the server), starts its run on the difficulty page, ends it from the pause screen and
// quits; the run, a best, is sent. The settings (XDG_CONFIG_HOME) name
// the server; run in a folder whose deta/ holds the game's files.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/online/boards_net.h"
#include "shell/online/scores_net.h"
#include "shell/screens/player.h"
#include "shell/session/folders.h"
#include "shell/session/launch.h"

namespace {

using Button = SDL_GameControllerButton;
constexpr Button A = SDL_CONTROLLER_BUTTON_A, B = SDL_CONTROLLER_BUTTON_B,
                 Y = SDL_CONTROLLER_BUTTON_Y, Start = SDL_CONTROLLER_BUTTON_START,
                 Up = SDL_CONTROLLER_BUTTON_DPAD_UP, Down = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                 Left = SDL_CONTROLLER_BUTTON_DPAD_LEFT, Right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
// A pause longer than any press: the game may be answering the server or starting a session.
constexpr Button Wait = SDL_CONTROLLER_BUTTON_INVALID;

void Sleep(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Tap(SDL_Joystick* stick, Button button) {
  if (button == Wait) {
    Sleep(2500);
    return;
  }
  SDL_JoystickSetVirtualButton(stick, button, SDL_PRESSED);
  Sleep(90);
  SDL_JoystickSetVirtualButton(stick, button, SDL_RELEASED);
  Sleep(160);
}

// Set by the game's thread once a frame is shown: the kit, its pads included, has started, and
// what it made is this thread's to use from then on.
std::atomic<bool> shown{false};

void OnPresent(void*, int64_t, const FrameEvents&) { shown.store(true, std::memory_order_release); }

void Player_(std::atomic<bool>* done) {
  while (!shown.load(std::memory_order_acquire)) Sleep(20);
  Sleep(1500);
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (!stick) {
    std::fprintf(stderr, "online_pad: no virtual pad (%s)\n", SDL_GetError());
    *done = true;
    return;
  }
  Sleep(500);
  const std::vector<Button> presses = {
      Y,                                   // the Online screen
      Down,  Down,  Down,  Down, Down, A,  // Name: the grid, empty
      Down,  Right, Right, A,              // P
      Down,  Left,  Left,  A,              // a
      Right, Right, Right, A,              // d
      Down,  Down,  Down,  A,              // the short last row: Done
      Down,  Down,  A,                     // Send runs: on
      Up,    Up,    Up,    Up,   A,        // Play today's challenge: the session on the day's seed
      Wait,  A,     A,                     // the difficulty page, its cursor on the challenge's
      Wait,  Start, Down,  Down, Down, A,  // End run
      Wait,
      B,  // quit from the title
  };
  for (const Button button : presses) Tap(stick, button);
  *done = true;
}

}  // namespace

int main() {
  SetProgramName("online_pad");
  static Game game;
  static Launch launch;
  static Player player;
  LoadPlayer(player, Options{});
  std::string settingsPath;
  SettingsPathFromEnvironment(settingsPath);
  static ScoresSender sender;
  static BoardsNet boards;
  boards.tokenFile = TokenFileBeside(settingsPath);
  static OnlineLink link = LinkOf(boards);
  AttachLaunch(game, launch);
  launch.record = true;
  SetFolders(kDataFolder, kDataFolder);
  game.shell.link = &link;
  SendFromLaunch(sender, ScoresOf(player.shown), boards.tokenFile, kDataFolder, launch);
  HostConfig config;
  ConfigureFromPlayer(player, config.scale, config.fullscreen, config.muted);
  config.scale = 1;
  config.onPresent = OnPresent;
  ConfigureHost(config);
  Drive drive;
  drive.caption = "mipo online pad";
  drive.lockFile = "deta/.lock";
  drive.player = &player;
  // As the game does (programs/mipo/main.cpp).
  drive.beginNext = [](void*, Game& played) {
    StopSending(sender, 0);
    ResetSender(sender);
    StartNextSession(played);
    played.launch->onBegin = nullptr;
    played.launch->onBest = nullptr;
    ScoresChoice choice = ScoresOf(player.shown);
    choice.send = choice.send || played.launch->ranked;
    player.sendSwitch =
        SendFromLaunch(sender, choice, boards.tokenFile, kDataFolder, *played.launch)
            ? &sender.enabled
            : nullptr;
  };
  std::atomic<bool> done{false};
  std::thread pad(Player_, &done);
  const Ended ended = DriveGame(game, drive);
  pad.join();
  StopBoards(boards);
  StopSending(sender, 20000);
  std::printf("ended %d, seed %u, runs %zu, sent %d, refused %d\n", static_cast<int>(ended),
              launch.replay.seed, launch.replay.runs.size(), sender.accepted.load(),
              sender.refused.load());
  return ended == Ended::Played && launch.replay.runs.size() == 1 && sender.accepted == 1 ? 0 : 1;
}
