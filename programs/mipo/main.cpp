// mipo: the game in its window. Every session is recorded; `--replay FILE` plays one back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/online/boards_net.h"
#include "shell/online/scores.h"
#include "shell/online/scores_net.h"
#include "shell/playback.h"
#include "shell/screens/options.h"
#include "shell/screens/player.h"
#include "shell/screens/settings.h"
#include "shell/session/exit_status.h"
#include "shell/session/folders.h"
#include "shell/session/launch.h"

namespace {

// A bad command line: the reason, then how to use the game.
int BadOptions(const char* problem) {
  const int status = Fail(kExitBadInput, "%s", problem);
  std::fputs(UsageText(), stderr);
  return status;
}

// Saves stay beside a working folder's deta/, as they always have; an installed game keeps
// them in the user's own folder. False when there is nowhere to keep them.
bool ChooseSaveFolder(const char* dataFolder, char (&saves)[kMaxPath]) {
  if (std::strcmp(dataFolder, kDataFolder) == 0) {
    std::snprintf(saves, sizeof saves, "%s", kDataFolder);
    return true;
  }
  char folder[kMaxPath];
  if (!UserDataFolder(folder, kMaxPath)) {
    Warn("no folder for the high score (%s): playing without saving", folder);
    return false;
  }
  if (!WritableFolder(folder)) {
    Warn("cannot write in %s: playing without saving", folder);
    return false;
  }
  std::snprintf(saves, sizeof saves, "%s", folder);
  return true;
}

struct Next {
  ScoresSender* sender;
  Player* player;
  BoardsNet* boards;
  const char* saves;
};

// The Online screen's next session, between two frames: a send under way is given up at once
// (it stays in the outbox, and goes again as the next session begins), and the sending is hooked
// up with the server and name the player has now. A ranked session is sent, having been asked
// for.
void BeginNext(void* context, Game& game) {
  const Next& next = *static_cast<const Next*>(context);
  StopSending(*next.sender, 0);
  ResetSender(*next.sender);
  StartNextSession(game);
  // Hooked up again only when the player's choice still names a server and a name.
  game.launch->onBegin = nullptr;
  game.launch->onBest = nullptr;
  if (!game.launch->record) return;
  ScoresChoice choice = ScoresOf(next.player->shown);
  choice.send = choice.send || game.launch->ranked;
  next.player->sendSwitch =
      SendFromLaunch(*next.sender, choice, next.boards->tokenFile, next.saves, *game.launch)
          ? &next.sender->enabled
          : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramName("mipo");
  Options options;
  char problem[128];
  switch (ParseOptions(argc, argv, options, problem)) {
    case Parsed::Help:
      std::fputs(UsageText(), stdout);
      return kExitOk;
    case Parsed::Version:
      std::printf("mipo %s\n", MIPO_VERSION);
      return kExitOk;
    case Parsed::Bad:
      return BadOptions(problem);
    case Parsed::Play:
      break;
  }
  const char* replayFile = options.replayFile;

  // Found once, before any window: without pictures there is no game to show.
  const char* chosen = options.dataFolder ? options.dataFolder : std::getenv("MIPO_DATA_DIR");
  char programFolder[kMaxPath] = "";
  if (!ProgramFolder(programFolder, kMaxPath)) programFolder[0] = '\0';
  char dataFolder[kMaxPath];
  std::string looked;
  if (!FindDataFolder(chosen, programFolder, dataFolder, looked)) {
    Warn("cannot find the pictures and sounds (looked in %s); --data DIR says where they are",
         looked.c_str());
    ShowStartFailure();
    return kExitCannotRun;
  }

  static Game game;  // lives for the whole program, zeroed like every record at start
  static Launch launch;
  static Replay replay;
  static Player player;
  LoadPlayer(player, options);
  if (!TakeScoresOptions(player, options, problem)) {
    return BadOptions(problem);
  }
  HostConfig config;
  ConfigureFromPlayer(player, config.scale, config.fullscreen, config.muted);
  Drive drive;
  if (!replayFile) {
    drive.player = &player;
    AttachLaunch(game, launch);
    static char saves[kMaxPath] = "";
    static char lockFile[kMaxPath];
    // Today's course is asked for before the window opens, and only when the player says so.
    if (uint32_t seed = 0;
        options.daily > 0 && DailySeed(ScoresOf(player.shown), options.daily, seed)) {
      config.seeded = true;
      config.seed = seed;
    }
    static ScoresSender sender;
    static BoardsNet boards;
    static OnlineLink link = LinkOf(boards);
    game.shell.link = &link;
    if (ChooseSaveFolder(dataFolder, saves)) {
      launch.record = true;
      SetFolders(dataFolder, saves);
      SavePath(".lock", lockFile);
      drive.lockFile = lockFile;
      std::string settingsPath;
      // The tokens' file is judged on its own: a settings file left alone says nothing of it.
      const std::string tokenFile =
          SettingsPathFromEnvironment(settingsPath) ? TokenFileBeside(settingsPath) : "";
      boards.tokenFile = tokenFile;
      if (SendFromLaunch(sender, ScoresOf(player.shown), tokenFile, saves, launch)) {
        player.sendSwitch = &sender.enabled;
      }
    } else {
      launch.memoryOnly = true;  // the high score lasts as long as the game
      SetFolders(dataFolder, dataFolder);
      if (SendsScores(player.shown)) Warn("no folder to keep runs in: none is sent");
    }
    ConfigureHost(config);
    static Next next{&sender, &player, &boards, saves};
    drive.beginNext = BeginNext;
    drive.nextContext = &next;
    const Ended ended = DriveGame(game, drive);
    StopBoards(boards);
    StopSending(sender, kFinishWaitMs);
    if (ended == Ended::CannotStart) ShowStartFailure();  // a second copy, or no window
    return ended == Ended::CannotStart ? kExitNoKit : kExitOk;
  }

  if (const int32_t refused = OpenReplay(replayFile, replay); refused != kExitOk) return refused;
  SetFolders(dataFolder, dataFolder);  // nothing is saved in playback
  SetUpPlayback(replay, game, launch, config);
  ConfigureHost(config);
  drive.caption = "mipo - replay";
  drive.viewer = true;
  const Ended ended = DriveGame(game, drive);
  if (ended == Ended::CannotStart) {
    ShowStartFailure();
    return kExitNoKit;
  }
  // A viewer, so stopping it early is no failure; but it says the replay went unchecked.
  return JudgeSession(replay, launch, ended == Ended::ByPlayer) == Verdict::Differs ? kExitDiffers
                                                                                    : kExitOk;
}
