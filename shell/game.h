// The game as its drivers see it: one frame step over whichever screen is showing (the title
// menu or a run, and over them the shell's own screens), with the high-score file and the assets
// around it. The step owns nothing: the program that calls it (the window's frame loop, the
// browser page, the simulator, tests) samples the keys and takes the presses, keeps time and
// shows the picture.
#pragma once

#include <cstdint>

#include "course/course.h"
#include "game/assets.h"
#include "game/run_state.h"
#include "platform/platform.h"
#include "shell/screens.h"  // the screens, and what a driver hands a frame step

struct MenuState {
  int32_t menuPage;  // 0 start page, 1 difficulty page
  int32_t cursor;
  int32_t keyRepeat;  // frames since a menu key was last accepted
  int32_t startRequested;
};

enum class Screen : int32_t { Title, Run };

struct Launch;
struct Player;

// What the shell keeps beside the game for its screens.
struct ShellState {
  // The player's settings, and with them the screens; none: neither, the kit's defaults (the
  // simulator, playback, scripted sessions).
  Player* player;
  bool onPage;  // the browser page: its own settings rows, and its title's quit plays again
  Screens screens;
  bool endRun;         // the next frame gets Escape
  uint32_t swallowed;  // keys held when a screen closed: not the game's until let go
  uint32_t quitKeys;   // the keys that opened "Play again": left out as if still held
  int64_t noteUntil;   // the first start's note shows until this frame
  // What the kit last said of mute and fullscreen: a change is the window's keys at work.
  bool kitMuted;
  bool kitFullscreen;
};

// Everything the program keeps for its whole life.
struct Game {
  RunState run;
  MenuState menu;
  CourseTable course;
  Assets assets;
  Screen screen;
  Launch* launch;      // how this launch records and keeps scores; none: the file, no replays
  int32_t saveWarned;  // a failed save of the high score has been reported
  ShellState shell;
};

enum class MenuResult : int32_t { Continue, Start, Quit, Closed };

// What a frame step leaves to its driver: go on with the next frame, end the program (the menu
// quit or the session is closing), or hold: a screen of the shell's shows, nothing stepped and
// no frame was presented; the driver shows the window and waits for the player.
enum class Step : int32_t { Continue, End, Held };

// Once the kit has started, before the first frame: the high-score file is checked, the assets
// loaded, the player's settings applied and the title entered.
void BeginGame(Game& game);
// One step: with a player, the shell's screens take the presses first, and while one shows the
// step holds. Otherwise one frame of the title menu or of a run with the frame's keys, recorded
// and presented unless the game ends on it. A screen left on this frame hands over to the next
// one after the present, so the next step starts on it.
Step StepFrame(Game& game, const FrameKeys& keys);
// After the last step: the session and the settings are saved.
void EndGame(Game& game);

// Where the game finds `name` in its data folder (shell/folders.h).
void DataPath(const char* name, char (&path)[kMaxPath]);
// Where the game keeps `name` (the high score, replays) in its save folder.
void SavePath(const char* name, char (&path)[kMaxPath]);
// Loads every image (none when frames are not drawn) in the order the game has always loaded
// them, then the effects (decoded once, played by number through PlayEffect), then the music
// (read beside the title, decoded as it plays).
void LoadAssets(Assets& assets);
// Has the pictures LoadAssets reads decoded while the kit starts; before InitKit.
void PrefetchAssets();

// Work done on every entry to the title screen, before its first frame.
void EnterTitle(Game& game);
// One title-menu frame with the frame's keys, presented unless the menu quits or the window
// closes.
MenuResult MenuFrame(MenuState& menu, RunState& run, const Assets& assets, Input input);
// Whether MenuFrame would quit on these keys, asked before it runs.
bool MenuQuits(const MenuState& menu, Input input);

// Brings run.highScore and the file in step: a higher score in memory is written out,
// otherwise the stored one is taken. A missing file reads as 0; a short one gives the bytes it
// has with the rest 0 (two bytes are the low half). Anything there that cannot be read as a
// regular file is left alone, and the score stays in memory only. Says whether it wrote a higher
// score to the file, or tried and failed (errno tells why).
enum class Synced : int32_t { Kept, Saved, Failed };
Synced SyncHighScore(RunState& run, const char* file);
// The same with `stored` in place of the file.
void SyncHighScoreInMemory(RunState& run, int32_t& stored);
// One warning line on stderr when the score cannot be kept: no folder, a file that is not a
// readable regular file, or a read-only folder. Returns true when it warned.
bool CheckHighScoreFile(const char* file);
// Removes the temporary files of saves cut short by a crash: the high score's `file`, and
// best.replay and the sessions beside it. Only while no other copy of the game can be saving in
// the folder.
void RemoveStaleSaves(const char* file);
// Replaces the file with `score` as 4 little-endian bytes, never leaving it half-written.
bool WriteHighScore(const char* file, int32_t score);
