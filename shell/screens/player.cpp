/*
 * Keeps two copies of the settings: the one in player.file is what gets saved, and player.shown is
 * what is in effect. Loading fills both and lays the command line over player.shown alone.
 * ChangePlayer then compares a new choice with player.shown and copies only the differing groups
 * into the saved copy, so an override the player never touched stays out of the file. Loading has
 * to come first, since the other functions read what it filled in.
 */
#include "shell/screens/player.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "shell/screens/settings_table.h"

void LoadPlayer(Player& player, const Options& options) {
  std::string path;
  // A failed lookup reaches LoadPlayerFrom as the empty path, which stands for having no file.
  if (!SettingsPathFromEnvironment(path)) path.clear();
  LoadPlayerFrom(player, path, options);
}

void LoadPlayerFrom(Player& player, const std::string& path, const Options& options) {
  if (!path.empty()) {
    struct stat info;
    // lstat does not follow links, so a link to a missing file still counts as a file; any failure
    // of the call counts as a first start.
    player.firstStart = lstat(path.c_str(), &info) != 0;
    player.file = LoadSettings(path.c_str());
    player.saver.path = path;
  } else {
    player.file.writable = false;  // nowhere to keep them: this launch only
  }
  player.shown = player.file.settings;
  // A scale of 0 or less leaves the file's; fullscreen and mute can only be switched on from here.
  if (options.scale > 0) player.shown.scale = options.scale;
  if (options.fullscreen) player.shown.fullscreen = true;
  if (options.mute) player.shown.mute = true;
}

bool TakeScoresOptions(Player& player, const Options& options, char (&problem)[128]) {
  Settings& kept = player.file.settings;
  if (options.scoresOff) {
    kept.scoresSend = false;
  } else if (options.scoresServer) {
    // A name on the command line wins over the kept one, and nothing is changed until one of them
    // proves non-empty.
    const std::string name = options.scoresName ? options.scoresName : kept.scoresName;
    if (name.empty()) {
      std::snprintf(problem, sizeof problem, "--scores needs --name NAME: no name is kept yet");
      return false;
    }
    kept.scoresServer = options.scoresServer;
    kept.scoresName = name;
    kept.scoresSend = true;
  } else {
    return true;
  }
  player.shown.scoresServer = kept.scoresServer;
  player.shown.scoresName = kept.scoresName;
  player.shown.scoresSend = kept.scoresSend;
  if (!player.saver.path.empty()) RequestSave(player.saver, player.file);
  return true;
}

void ConfigureFromPlayer(const Player& player, int32_t& scale, bool& fullscreen, bool& muted) {
  scale = player.shown.scale;
  fullscreen = player.shown.fullscreen;
  muted = player.shown.mute;
}

void ApplyPlayer(Player& player) {
  Settings& shown = player.shown;
  // Only the copy in effect is lowered: with 4 in the file and a limit of 3, 3 is shown, and
  // ChangePlayer leaves the 4 alone until a scale other than 3 is chosen.
  if (shown.scale > WindowScaleLimit()) shown.scale = WindowScaleLimit();
  SetBindings(shown.bindings);
  SetVolumes(shown.musicVolume, shown.effectsVolume);
  SetMuted(shown.mute);
  SetFillScreen(shown.fillScreen);
  SetGameSpeed(SpeedPercent(shown));
}

void ChangePlayer(Player& player, const Settings& chosen) {
  Settings& was = player.shown;
  Settings& kept = player.file.settings;
  if (chosen.musicVolume != was.musicVolume || chosen.effectsVolume != was.effectsVolume) {
    SetVolumes(chosen.musicVolume, chosen.effectsVolume);
    kept.musicVolume = chosen.musicVolume;
    kept.effectsVolume = chosen.effectsVolume;
  }
  if (chosen.mute != was.mute) {
    // The host is asked first because its state may already match the choice, and then only the
    // saved copy needs updating.
    if (Muted() != chosen.mute) SetMuted(chosen.mute);
    kept.mute = chosen.mute;
  }
  if (chosen.scale != was.scale) {
    SetWindowScale(chosen.scale);
    kept.scale = chosen.scale;
  }
  if (chosen.fullscreen != was.fullscreen) {
    if (Fullscreen() != chosen.fullscreen) SetFullscreen(chosen.fullscreen);
    kept.fullscreen = chosen.fullscreen;
  }
  if (chosen.fillScreen != was.fillScreen) {
    SetFillScreen(chosen.fillScreen);
    kept.fillScreen = chosen.fillScreen;
  }
  if (chosen.gameSpeed != was.gameSpeed) {
    SetGameSpeed(SpeedPercent(chosen));
    kept.gameSpeed = chosen.gameSpeed;
  }
  if (chosen.scoresSend != was.scoresSend) {
    kept.scoresSend = chosen.scoresSend;
    if (player.sendSwitch) *player.sendSwitch = SendsScores(chosen);
  }
  // The Online screen's name and server.
  if (chosen.scoresName != was.scoresName) kept.scoresName = chosen.scoresName;
  if (chosen.scoresServer != was.scoresServer) kept.scoresServer = chosen.scoresServer;
  if (!(chosen.bindings == was.bindings)) {
    SetBindings(chosen.bindings);
    kept.bindings = chosen.bindings;
  }
  // This has to follow the comparisons, because `was` refers to player.shown and they need its old
  // values.
  was = chosen;
  if (!player.saver.path.empty()) RequestSave(player.saver, player.file);
}
