#include "shell/screens/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "shell/screens/settings_table.h"
#include "shell/session/atomic_file.h"
#include "shell/session/key_script.h"

namespace {

constexpr const char* kHeader =
    "# mipo's settings. The game rewrites this file when a setting changes (so edit it while the\n"
    "# game is closed); lines it does not know, comments (# or ;) and blank lines are kept. A bad\n"
    "# value counts as its default.\n"
    "#\n"
    "# music_volume, effects_volume: 0 (silent) to 10\n"
    "# mute, fullscreen: on or off\n"
    "# fill_screen: on or off; on, the picture covers the whole window or screen instead of whole\n"
    "#   multiples inside a border\n"
    "# scale: the window's size as a multiple of the 400 x 300 picture, 1 to 16; 0 for the\n"
    "#   largest that fits the screen\n"
    "#\n"
    "# The game's keys, each given up to two keyboard keys (key.NAME) and up to two pad buttons\n"
    "# (pad.NAME), parted by commas; nothing after \"=\" leaves it unused. A key or a button "
    "serves\n"
    "# one of them only.\n"
    "#   end_run          Escape: ends a run\n"
    "#   jump             Z: jumps, chooses in menus\n"
    "#   back             X: back in menus\n"
    "#   turbo            Space\n"
    "#   up, left, right  the arrows\n"
    "#   slide            Down: slides, down in menus\n"
    "# Keyboard keys are named as SDL names them, by where they sit on the keyboard (Z, Return,\n"
    "# Space, Left Shift, Keypad 8, Comma...). Return also stands for Keypad Enter unless that "
    "has\n"
    "# a use of its own. F11 (fullscreen) and M (mute) cannot be taken.\n"
    "# Pad buttons: a b x y back leftstick rightstick leftshoulder rightshoulder dpup dpdown "
    "dpleft\n"
    "# dpright misc1 paddle1 paddle2 paddle3 paddle4 touchpad. start pauses and guide is the\n"
    "# system's: neither can be taken. The left stick always works as the arrows too.\n"
    "#\n"
    "# High scores online, off unless turned on (mipo --scores URL --name NAME does it):\n"
    "# scores_server: the server's address (http:// or https://); empty for none\n"
    "# scores_name: the name your runs go under, 1 to 16 letters, digits, spaces, - or _\n"
    "# scores_send: on or off; on, a run that beats your best is sent to the server (your name,\n"
    "#   its token and the session's replay), and nothing is sent while it is off\n"
    "#\n"
    "# game_speed: 100, 80, 60 or 50, in percent: the same game, each frame given longer\n"
    "# reduce_flashing: on or off; on, the runner recovering from a hit shows steady at half\n"
    "#   opacity instead of blinking\n"
    "# ghost: on or off; on, the runner of best.replay runs half there beside yours\n"
    "# touch_buttons: small, medium or large, the browser page's buttons for a touch screen\n"
    "\n";

std::string_view Trim(std::string_view text) {
  const char* kSpace = " \t\r\v\f";
  const size_t start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

// A control character spoils its line only: it is kept as written and read as nothing. Carriage
// returns at its end are a line end's, as the reading takes them, not a spoiling byte.
bool Spoiled(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
  }
  return false;
}

// The setting a line gives and its value; -1 for a comment, a blank or anything unknown.
int32_t Classify(std::string_view line, std::string_view& value) {
  if (line.size() > kMaxSettingsLine || Spoiled(line)) return -1;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return -1;
  const std::string_view name = Trim(line.substr(0, equals));
  if (name.empty() || name[0] == '#' || name[0] == ';') return -1;
  value = Trim(line.substr(equals + 1));
  return SettingIndex(name);
}

std::string LineOf(int32_t index, const Settings& settings) {
  const std::string value = SettingValue(index, settings);
  return SettingName(index) + (value.empty() ? " =" : " = " + value);
}

// A NUL is no text at all: a file of them is what a crash in the middle of a write can leave.
bool IsText(std::string_view text, int32_t& badLine) {
  badLine = 1;
  for (const char c : text) {
    if (c == '\n') ++badLine;
    if (c == '\0') return false;
  }
  return true;
}

// The menus need a way to choose and a way back on each device: when the file left jump or back
// without one there, both take their defaults there (from whatever other action held them; the
// two defaults share no code, so neither takes the other's way back).
bool KeepAWayBack(Bindings& bindings) {
  const Bindings defaults = DefaultBindings();
  int32_t menu[2] = {0, 0};
  for (int32_t i = 0; i < 2; ++i) {
    const Key key = i == 0 ? kKeyZ : kKeyX;
    while (kActionTable[menu[i]].key != key) ++menu[i];
  }
  bool restored = false;
  for (const Device device : {Device::Keyboard, Device::Pad}) {
    const bool keyboard = device == Device::Keyboard;
    const int32_t empty = keyboard ? kNoKey : kNoButton;
    bool missing = false;
    for (const int32_t action : menu) {
      const int32_t* codes = keyboard ? bindings.keys[action] : bindings.buttons[action];
      missing = missing || (codes[0] == empty && codes[1] == empty);
    }
    if (!missing) continue;
    for (const int32_t action : menu) {
      SetAction(bindings, device, action,
                keyboard ? defaults.keys[action] : defaults.buttons[action]);
    }
    restored = true;
  }
  return restored;
}

}  // namespace

bool SendsScores(const Settings& settings) {
  return settings.scoresSend && !settings.scoresServer.empty() && !settings.scoresName.empty();
}

ScoresChoice ScoresOf(const Settings& settings) {
  return ScoresChoice{settings.scoresServer, settings.scoresName, settings.scoresSend};
}

void ParseSettings(std::string_view text, SettingsFile& file, SettingsProblems& problems) {
  file.settings = Settings{};
  file.lines.clear();
  file.crlf = false;
  problems = SettingsProblems{};
  int32_t badLine = 0;
  if (!IsText(text, badLine)) {
    problems = SettingsProblems{1, badLine, "binary data, not settings", true};
    return;
  }
  // Some editors begin a text file with a byte-order mark; it is no part of the first name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const size_t firstEnd = text.find('\n');
  file.crlf = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
  std::string_view line;
  for (int32_t number = 1; NextLine(text, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.lines.emplace_back(line);
    std::string why;
    std::string_view value;
    const int32_t index = Classify(line, value);
    if (line.size() > kMaxSettingsLine) {
      why = "longer than " + std::to_string(kMaxSettingsLine) + " characters";
    } else if (Spoiled(line)) {
      why = "a control character: the line is kept, unread";
    } else if (index < 0 || ReadSetting(index, value, file.settings, why)) {
      continue;
    } else {
      why = SettingName(index) + ": " + why;
    }
    if (problems.count++ == 0) {
      problems.firstLine = number;
      problems.first = why;
    }
  }
  if (KeepAWayBack(file.settings.bindings) && problems.count++ == 0) {
    problems.firstLine = 0;
    problems.first =
        "the keys leave no way to choose or go back: jump and back keep their defaults";
  }
}

bool NamesASetting(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view line, value;
  while (NextLine(text, line)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Classify(line, value) >= 0) return true;
  }
  return false;
}

std::string FormatSettings(const SettingsFile& file) {
  const char* end = file.crlf ? "\r\n" : "\n";
  std::string text;
  if (file.lines.empty()) {
    for (const char* c = kHeader; *c; ++c)
      text += *c == '\n' ? std::string(end) : std::string(1, *c);
  }
  std::vector<int32_t> last(static_cast<size_t>(SettingNameCount()), -1);
  std::string_view value;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const int32_t index = Classify(file.lines[i], value);
    if (index >= 0) last[static_cast<size_t>(index)] = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const int32_t index = Classify(file.lines[i], value);
    if (index < 0) {
      text += file.lines[i] + end;
    } else if (last[static_cast<size_t>(index)] == static_cast<int32_t>(i)) {
      text += LineOf(index, file.settings) + end;
    }
  }
  for (int32_t index = 0; index < SettingNameCount(); ++index) {
    // The server's lines, say, appear once the player has chosen one: the header tells of them.
    if (last[static_cast<size_t>(index)] < 0 && !LeftOut(index, file.settings)) {
      text += LineOf(index, file.settings) + end;
    }
  }
  return text;
}

bool SettingsPath(const char* configHome, const char* home, std::string& path) {
  if (configHome && configHome[0] == '/') {
    path = std::string(configHome) + "/mipo/settings.ini";
  } else if (home && home[0] == '/') {
    path = std::string(home) + "/.config/mipo/settings.ini";
  } else {
    return false;
  }
  return true;
}

bool SettingsPathFromEnvironment(std::string& path) {
  const char* home = std::getenv("HOME");
  std::string fromDatabase;
  if (!home || home[0] != '/') {
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir) {
      fromDatabase = found->pw_dir;
      home = fromDatabase.c_str();
    }
  }
  return SettingsPath(std::getenv("XDG_CONFIG_HOME"), home, path);
}

SettingsFile LoadSettings(const char* path) {
  SettingsFile file;
  const std::string shown = QuoteForMessage(path, 200);
  // What a killed save left beside the settings and the tokens. No lock guards this folder, so
  // only files too old to be a live writer's.
  char folder[1024];
  if (FolderOf(path, folder, sizeof folder)) {
    RemoveStaleTemporaries(folder, "settings.ini", kStaleSeconds);
    RemoveStaleTemporaries(folder, kTokenFileName, kStaleSeconds);
  }
  file.place = LookAtOwnFile(path, NamesASetting, kMaxSettingsBytes);
  if (file.place.place == OwnPlace::Foreign) {
    // Written through, a link would put settings in whatever it points to (a document, a
    // private file, /etc as root); replaced, it would lose the player's own arrangement. So it
    // is left as it is, and so is what it points to.
    file.writable = false;
    Warn(
        "%s is a link to something that is not a settings file of mipo's: the defaults are "
        "used, and neither is written",
        shown.c_str());
    return file;
  }
  std::vector<uint8_t> bytes;
  int error = 0;
  const char* target = file.place.target.c_str();
  if (!ReadRegularFile(target, kMaxSettingsBytes, bytes, error)) {
    if (error == ENOENT) return file;
    struct stat info;
    if (error == 0 && stat(target, &info) == 0 && S_ISREG(info.st_mode)) {
      if (file.place.place == OwnPlace::ReadOnly) file.writable = false;
      Warn(
          "%s is over %lld MB, too large to be settings: the defaults are used, and it is "
          "%s",
          shown.c_str(), static_cast<long long>(kMaxSettingsBytes >> 20),
          file.writable ? "replaced when a setting changes" : "left as it is");
      return file;
    }
    file.writable = false;
    Warn("cannot read settings from %s (%s): the defaults are used, and it is left as it is",
         shown.c_str(), error ? std::strerror(error) : "not a file");
    return file;
  }
  SettingsProblems problems;
  ParseSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file,
                problems);
  if (file.place.place == OwnPlace::ReadOnly) {
    file.writable = false;
    const std::string more =
        problems.count > 0 ? " (it also holds " + std::to_string(problems.count) + " bad lines)"
                           : "";
    Warn(
        "%s is read-only: it is left as it is, and settings changed here last until the game "
        "closes%s",
        shown.c_str(), more.c_str());
  } else if (problems.binary) {
    Warn(
        "%s holds binary data, not settings: the defaults are used, and it is replaced when a "
        "setting changes",
        shown.c_str());
  } else if (problems.count > 0) {
    const std::string more =
        problems.count > 1 ? " (and " + std::to_string(problems.count - 1) + " more bad lines)"
                           : "";
    const std::string where =
        problems.firstLine > 0 ? " line " + std::to_string(problems.firstLine) : "";
    Warn("%s%s: %s%s; the defaults stand in", shown.c_str(), where.c_str(), problems.first.c_str(),
         more.c_str());
  }
  return file;
}
