// The player's settings, kept between launches in $XDG_CONFIG_HOME/mipo/settings.ini (else
// ~/.config/mipo/settings.ini) as "name = value" lines a person can edit. Lines the game does
// not know, comments and blank lines are kept, in order, whenever it writes the file again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/bindings.h"
#include "shell/online/scores.h"
#include "shell/session/own_file.h"

inline constexpr int32_t kMaxVolume = 10;
// Larger files are not read at all: no settings file comes near it.
inline constexpr int64_t kMaxSettingsBytes = 1 << 20;
// Longer lines are not read as settings (they are kept as they are).
inline constexpr size_t kMaxSettingsLine = 1024;
// A temporary file beside the settings older than this is no live writer's.
inline constexpr int64_t kStaleSeconds = 60;

// The defaults are the settings table's (shell/settings_table.h).
struct Settings {
  int32_t musicVolume;  // 0 to kMaxVolume
  int32_t effectsVolume;
  bool mute;
  int32_t scale;  // 0: the largest that fits; else 1 to kMaxScale, as --scale
  bool fullscreen;
  bool fillScreen;
  int32_t touchButtons;  // the page's touch buttons: 0 small, 1 medium, 2 large
  int32_t gameSpeed;     // an index into kGameSpeeds (platform/core/pacing.h): 0 is 100 %
  bool reduceFlashing;   // the window's and the page's runner steady while it recovers
  bool ghost;            // the best run's runner raced beside the player's
  Bindings bindings;
  // The high-score server: off unless the player turns it on, and then only with a server and
  // a name.
  std::string scoresServer;  // "" or a ValidScoresServer address
  std::string scoresName;    // "" or a ValidScoresName
  bool scoresSend;

  Settings();
  bool operator==(const Settings&) const = default;
};

// The settings with the file they came from, so a write keeps what the game does not know.
struct SettingsFile {
  Settings settings;
  std::vector<std::string> lines;  // as read, without line ends; empty for a new file
  bool crlf = false;               // the file ended its lines with "\r\n": written the same way
  // False when something is in the way that is not ours to replace (a folder, a file that
  // cannot be read, a read-only file, a link to something else): saving then leaves it alone.
  bool writable = true;
  OwnFile place;  // where it was read from, and so where it is written
};

// What a read found wrong, for the one warning a file gets.
struct SettingsProblems {
  int32_t count = 0;
  int32_t firstLine = 0;  // numbered from 1; 0 for what is wrong with the file as a whole
  std::string first;      // what was wrong on that line
  bool binary = false;    // not text at all: nothing was read
};

// Whether runs go to the high-score server: turned on, with a server and a name.
bool SendsScores(const Settings& settings);
// The settings' high-score server, name and switch, as the online client takes them.
ScoresChoice ScoresOf(const Settings& settings);

// Reads the text of a settings file over the defaults. Known names take their value (the last
// line wins); a bad value leaves the default and is counted, and so does a line with a control
// character (kept as written, unread). A file holding NUL bytes is not a settings file: all
// defaults, no lines kept, one problem. Keys that leave no way to choose or to go back on the
// keyboard or the pad give jump and back their defaults there, one problem more.
void ParseSettings(std::string_view text, SettingsFile& file, SettingsProblems& problems);
// Whether `text` names one of the settings: a linked file is taken as ours only then.
bool NamesASetting(std::string_view text);
// The file's text: its lines with every setting's last line set to the current value (earlier
// ones dropped), the settings it lacks added at the end; for a new file a header explaining the
// names first.
std::string FormatSettings(const SettingsFile& file);

// Where the settings live by the XDG rules: `configHome` when it is an absolute path, else
// `home`/.config. False when neither gives a place (no absolute home either).
bool SettingsPath(const char* configHome, const char* home, std::string& path);
// The same from the environment ($XDG_CONFIG_HOME, $HOME, else the password database).
bool SettingsPathFromEnvironment(std::string& path);

// Reads the settings at `path`. A missing file gives the defaults silently; a file that cannot
// be read, is no regular file, is over kMaxSettingsBytes or holds bad values gives the defaults
// for what it could not give, and one warning line for the whole file. A read-only file, or a
// link to anything but a settings file of this user's, is never written. Removes what killed
// saves left in its folder. Never fails.
SettingsFile LoadSettings(const char* path);

// Saves settings beside the game: each request is written on a thread of its own, requests
// made while a write runs are merged into the newest, and a request never waits for the disk.
struct SettingsSaver {
  std::string path;  // set before the first request, then left alone
  std::mutex lock;
  std::string pending;              // the newest text not yet written; guarded by `lock`
  OwnFile pendingPlace;             // where it goes; guarded by `lock`
  bool hasPending = false;          // guarded by `lock`
  bool running = false;             // the writer is still looking at `pending`; guarded by `lock`
  std::thread writer;               // joined only once it has stopped looking
  std::atomic<int32_t> written{0};  // files written, for tests and the page
  bool writeAtOnce = false;  // written before the request returns: a browser page has no threads
  std::atomic<bool> warned{false};  // one line about a place that cannot be written is enough

  SettingsSaver() = default;
  SettingsSaver(const SettingsSaver&) = delete;
  SettingsSaver& operator=(const SettingsSaver&) = delete;
  ~SettingsSaver();
};

// Asks for `file` to be written to saver.path (making the folders it needs; through a link to
// a settings file, that file, its mode kept), unless the file is not writable. From the game's
// thread only; returns at once, formatting the text being its only work.
void RequestSave(SettingsSaver& saver, const SettingsFile& file);
// Waits for every requested write: at exit, and before a test reads the file.
void FinishSaving(SettingsSaver& saver);
