// The player's settings in a launch of the game: read from the settings file, the command
// line's options over them for this launch only, applied to the kit, and saved when the player
// changes one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "shell/screens/options.h"
#include "shell/screens/settings.h"

struct Player {
  SettingsFile file;  // as saved: what the player chose
  SettingsSaver saver;
  Settings shown;           // in effect now: the file's, with the command line's over them
  bool firstStart = false;  // no settings file yet
  // Told at once when the player turns sending runs on or off (the launch's sender checks it
  // before each run it queues or sends); none when nothing is hooked up.
  std::atomic<bool>* sendSwitch = nullptr;
};

// Reads the settings (a missing or bad file gives the defaults) and lays `options` over them.
void LoadPlayer(Player& player, const Options& options);
// The same from the file at `path` (the browser page's, in its saves).
void LoadPlayerFrom(Player& player, const std::string& path, const Options& options);
// --scores and --name: the player's own choice, kept in the settings (their file when there is
// one). False, with `problem` set, when sending is asked for without a name given or kept.
bool TakeScoresOptions(Player& player, const Options& options, char (&problem)[128]);
// What the kit needs before it starts: the window's size, fullscreen, mute.
void ConfigureFromPlayer(const Player& player, int32_t& scale, bool& fullscreen, bool& muted);
// Once the kit runs: volumes, bindings, filling the screen. A window size larger than the
// screen has room for shows as the size the window opened at; the file keeps the player's.
void ApplyPlayer(Player& player);
// The player changed `shown` to `chosen` (on the settings screen, or with the window's keys):
// applies what changed and saves it, the command line's options no longer standing for those.
void ChangePlayer(Player& player, const Settings& chosen);
