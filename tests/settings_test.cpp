// The settings file's text: reading it, writing it again, keeping what the game does not know.
#include "shell/screens/settings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/bindings.h"
#include "platform/platform.h"
#include "shell/screens/settings_table.h"
#include "tests/support.h"

namespace {

// Indexes of actions, the first index into bindings.keys and bindings.buttons; the second picks
// one of an action's two slots. The settings are looked up by these numbers, so they must follow
// the order the game gives its actions.
constexpr int32_t kEndRun = 0, kJump = 1, kBack = 2, kTurbo = 3, kSlide = 5, kRight = 7;

// Reads into a new SettingsFile, so whatever the text does not set is still at its default.
Settings Parsed(std::string_view text, SettingsProblems& problems) {
  SettingsFile file;
  ParseSettings(text, file, problems);
  return file.settings;
}

// One text and what must come of it. The wanted settings are told as changes to the defaults, so
// an empty expect means that nothing was taken.
struct ParseCase {
  const char* name;
  std::string text;
  std::function<void(Settings&)> expect;  // applied to the defaults
  int32_t problems;
  // Counted from 1. It is 0 where nothing is wrong, and also where the fault belongs to no single
  // line, as when jump and back are both left without a key.
  int32_t firstLine;
};

TEST(SettingsFile, ParsesLines) {
  // Without its padding this would be a good line giving 3, so the length has to be judged before
  // the spaces are trimmed.
  const std::string overlong = "music_volume = 3" + std::string(kMaxSettingsLine, ' ') + "\n";
  const ParseCase cases[] = {
      {"empty file", "", [](Settings&) {}, 0, 0},
      {"every setting",
       "music_volume = 3\neffects_volume=0\nmute = on\nscale = 16\nfullscreen = yes\n"
       "fill_screen = TRUE\n",
       [](Settings& s) {
         s.musicVolume = 3;
         s.effectsVolume = 0;
         s.mute = s.fullscreen = s.fillScreen = true;
         s.scale = 16;
       },
       0, 0},
      {"spaces, tabs, case and no final newline", "  Music_Volume\t=\t7  \nmute=Off",
       [](Settings& s) { s.musicVolume = 7; }, 0, 0},
      {"comments and blanks", "# music_volume = 1\n; scale = 2\n\n   \n  # mute = on\n",
       [](Settings&) {}, 0, 0},
      {"unknown lines are no fault", "volume = 3\n[window]\nnot a setting\n=\nkey.jumps = Q\n",
       [](Settings&) {}, 0, 0},
      {"CRLF", "music_volume = 3\r\nmute = on\r\nkey.jump = Q\r\n",
       [](Settings& s) {
         s.musicVolume = 3;
         s.mute = true;
         s.bindings.keys[kJump][0] = SDL_SCANCODE_Q;
         // A key line replaces both slots. Jump starts with Z and Return, so naming Q alone also
         // takes Return away.
         s.bindings.keys[kJump][1] = kNoKey;
       },
       0, 0},
      {"a byte-order mark", "\xEF\xBB\xBFmusic_volume = 5\n",
       [](Settings& s) { s.musicVolume = 5; }, 0, 0},
      {"the last duplicate wins", "music_volume = 3\nmusic_volume = 4\n",
       [](Settings& s) { s.musicVolume = 4; }, 0, 0},
      {"a bad last duplicate gives the default", "music_volume = 3\nmusic_volume = x\n",
       [](Settings&) {}, 1, 2},
      {"words for numbers", "mute = on\nmusic_volume = loud\n", [](Settings& s) { s.mute = true; },
       1, 2},
      {"out of range", "music_volume = 11\neffects_volume = -1\nscale = 17\n", [](Settings&) {}, 3,
       1},
      {"signs, spaces inside, huge numbers",
       "music_volume = +5\neffects_volume = 1 0\nscale = 99999999999999999999999\n",
       [](Settings&) {}, 3, 1},
      {"empty value", "music_volume =\nmute =\n", [](Settings&) {}, 2, 1},
      {"bad switch", "fullscreen = maybe\nmute = 2\n", [](Settings&) {}, 2, 1},
      {"NUL byte: nothing is taken", std::string("mute = on\nmusic_volume = 3\0\n", 29),
       [](Settings&) {}, 1, 2},
      {"a control character spoils its line only",
       "mute = on\n\x1b[2Jscale = 2\nmusic_volume = 4\f5\nfullscreen = on\n",
       [](Settings& s) { s.mute = s.fullscreen = true; }, 2, 2},
      {"no way to choose or go back: jump and back keep their defaults",
       "key.end_run = Q\nkey.jump = Q\nkey.back = Q\nkey.turbo = Q\nkey.up = Q\n"
       "key.slide = Q\nkey.left = Q\nkey.right = Q\npad.jump =\npad.back = A\n",
       [](Settings& s) {
         // Each of the eight lines gives Q to its action and takes it from the one before, so at
         // the end only the last, right, has a key and the others have none.
         for (auto& action : s.bindings.keys) action[0] = action[1] = kNoKey;
         s.bindings.keys[kRight][0] = SDL_SCANCODE_Q;
         // Jump and back ended up empty, so they get their defaults again, Z with Return and X.
         // The other emptied actions stay empty, since a menu can be used without them.
         s.bindings.keys[kJump][0] = SDL_SCANCODE_Z;
         s.bindings.keys[kJump][1] = SDL_SCANCODE_RETURN;
         s.bindings.keys[kBack][0] = SDL_SCANCODE_X;
         // The pad's A goes back to jump, leaving back its B.
       },
       1, 0},
      {"an overlong line is not read", "mute = on\n" + overlong, [](Settings& s) { s.mute = true; },
       1, 2},
      {"keys by name, any case, comma keys",
       "key.jump = left shift, Comma\nkey.turbo = Keypad Comma\nkey.back = =\n",
       [](Settings& s) {
         s.bindings.keys[kJump][0] = SDL_SCANCODE_LSHIFT;
         // A comma separates names in the value, so the comma key itself has to be written as a
         // word.
         s.bindings.keys[kJump][1] = SDL_SCANCODE_COMMA;
         s.bindings.keys[kTurbo][0] = SDL_SCANCODE_KP_COMMA;
         // The line is split at its first equals sign; the second one is the value, and names the
         // key.
         s.bindings.keys[kBack][0] = SDL_SCANCODE_EQUALS;
       },
       0, 0},
      {"a key set again leaves the action that had it", "key.back = Z\n",
       [](Settings& s) {
         // Back takes Z from jump, whose remaining Return moves up into the first slot, leaving no
         // gap before it.
         s.bindings.keys[kBack][0] = SDL_SCANCODE_Z;
         s.bindings.keys[kJump][0] = SDL_SCANCODE_RETURN;
         s.bindings.keys[kJump][1] = kNoKey;
       },
       0, 0},
      {"a repeated name counts once", "key.slide = S, s\n",
       [](Settings& s) { s.bindings.keys[kSlide][0] = SDL_SCANCODE_S; }, 0, 0},
      {"nothing leaves an action unused", "key.end_run =\npad.turbo =   \n",
       [](Settings& s) {
         // For a binding an empty value is a valid choice and no fault, unlike an empty volume or
         // switch above.
         s.bindings.keys[kEndRun][0] = kNoKey;
         s.bindings.buttons[kTurbo][0] = s.bindings.buttons[kTurbo][1] = kNoButton;
       },
       0, 0},
      {"bad key names keep the defaults",
       "key.jump = Zed\nkey.back = A, B, C\nkey.turbo = Q,\nkey.up = ,\nkey.left = Return2\n",
       [](Settings&) {}, 5, 1},
      {"the window's keys cannot be taken", "key.jump = F11\nkey.back = m\n", [](Settings&) {}, 2,
       1},
      {"pad buttons", "pad.end_run = back\npad.turbo = leftshoulder, X\npad.jump = Y\n",
       [](Settings& s) {
         // Button names are taken in any case, as key names are: "back", "leftshoulder" and "X"
         // all read.
         s.bindings.buttons[kEndRun][0] = SDL_CONTROLLER_BUTTON_BACK;
         s.bindings.buttons[kTurbo][0] = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
         s.bindings.buttons[kTurbo][1] = SDL_CONTROLLER_BUTTON_X;
         s.bindings.buttons[kJump][0] = SDL_CONTROLLER_BUTTON_Y;
       },
       0, 0},
      {"start and guide cannot be taken, keys are no buttons",
       "pad.jump = start\npad.back = guide\npad.up = Up\npad.slide = triggerleft\n",
       [](Settings&) {}, 4, 1},
      {"a bad line after a good one gives the default back", "key.jump = Q\nkey.jump = Zed\n",
       [](Settings&) {}, 1, 2},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsProblems problems;
    const Settings got = Parsed(c.text, problems);
    // Starts from the defaults, as Parsed does, so the comparison also covers the settings a case
    // does not mention.
    Settings want;
    c.expect(want);
    EXPECT_EQ(got, want);
    EXPECT_EQ(problems.count, c.problems) << problems.first;
    EXPECT_EQ(problems.firstLine, c.firstLine) << problems.first;
  }
}

// The example a person might write (also the fuzzer's seed) reads without a fault.
TEST(SettingsFile, ReadsTheExample) {
  // Built from the source folder, so the test does not depend on where it is run.
  const fs::path example = fs::path(MIPO_SOURCE_DIR) / "tests/settings/example.ini";
  SettingsFile file;
  SettingsProblems problems;
  ParseSettings(ReadFile(example), file, problems);
  EXPECT_EQ(problems.count, 0) << problems.first;
  // Only what differs from the defaults is listed; a line in the example that merely repeats a
  // default changes nothing here.
  Settings want;
  want.musicVolume = 6;
  want.effectsVolume = 8;
  want.scale = 3;
  want.fullscreen = true;
  // Only the second slot differs: Backspace is added beside the default Escape.
  want.bindings.keys[kEndRun][1] = SDL_SCANCODE_BACKSPACE;
  want.bindings.keys[kTurbo][0] = SDL_SCANCODE_LSHIFT;
  want.bindings.keys[kTurbo][1] = SDL_SCANCODE_COMMA;
  want.bindings.buttons[kEndRun][0] = SDL_CONTROLLER_BUTTON_BACK;
  EXPECT_EQ(file.settings, want);
  // Written again, only the lines not in the game's own spelling change.
  std::string rewritten = ReadFile(example);
  // 16 is the length of "effects_volume=8". Should the example lose that spelling, find gives npos
  // and replace throws, so the example and this test have to change together.
  rewritten.replace(rewritten.find("effects_volume=8"), 16, "effects_volume = 8");
  rewritten.replace(rewritten.find("Mute"), 4, "mute");
  // The whole text is compared, so this also fails if a setting has no line in the example,
  // because the writer would add it at the end.
  EXPECT_EQ(FormatSettings(file), rewritten);
}

// Reads a text with duplicates, unknown lines, a bad value and an overlong line, writes it, then
// reads and writes it again. The second round must change nothing, or a player's file would drift
// with each save.
TEST(SettingsFile, RoundTripKeepsWhatItDoesNotKnow) {
  const std::string text =
      "# my settings\n"
      "music_volume = 2\n"
      "[window]\n"
      "future_setting = 7\n"
      "music_volume = 4\n"
      "\n"
      "; a comment\n"
      "scale = 99\n"
      "key.jump = Q, Comma\n"
      "pad.back = y\n" +
      std::string(kMaxSettingsLine + 1, 'x') + "\n";
  SettingsFile file;
  SettingsProblems problems;
  ParseSettings(text, file, problems);
  EXPECT_EQ(problems.count, 2);  // the scale, the long line
  const std::string written = FormatSettings(file);
  // The first music_volume is dropped, the bad scale written as its default, the unknown and
  // long lines kept in order, the missing settings added at the end.
  const std::string kept =
      "# my settings\n"
      "[window]\n"
      "future_setting = 7\n"
      "music_volume = 4\n"
      "\n"
      "; a comment\n"
      "scale = 0\n"
      "key.jump = Q, Comma\n"
      "pad.back = y\n" +
      std::string(kMaxSettingsLine + 1, 'x') + "\neffects_volume = 10\nmute = off\n";
  // Only the beginning is compared, because the key and pad lines the text lacked follow after it;
  // the next checks sample those.
  EXPECT_EQ(written.substr(0, kept.size()), kept);
  EXPECT_NE(written.find("\nkey.end_run = Escape\n"), std::string::npos);
  EXPECT_NE(written.find("\npad.jump = a\n"), std::string::npos);
  // An action without a button still gets a line, with nothing after the equals sign, and reads
  // back as empty.
  EXPECT_NE(written.find("\npad.end_run =\n"), std::string::npos);
  EXPECT_EQ(written.find("# mipo"), std::string::npos) << "a header in a file that has lines";

  SettingsFile again;
  ParseSettings(written, again, problems);
  // The bad scale was written as 0 and no longer counts. The same problems object held 2 before,
  // so 1 also shows that a parse starts its count afresh.
  EXPECT_EQ(problems.count, 1);  // the long line still
  EXPECT_EQ(again.settings, file.settings);
  EXPECT_EQ(FormatSettings(again), written);

  // CRLF stays CRLF.
  ParseSettings("mute = on\r\nfoo\r\n", file, problems);
  // The file object had lines from the first text; only the new ones may come out, so a parse also
  // replaces the lines it held.
  const std::string crlf = FormatSettings(file);
  EXPECT_EQ(crlf.substr(0, 16), "mute = on\r\nfoo\r\n");
  // As many carriage returns as newlines means that the settings added at the end follow the
  // file's line ends too.
  EXPECT_EQ(std::count(crlf.begin(), crlf.end(), '\n'), std::count(crlf.begin(), crlf.end(), '\r'));
}

TEST(SettingsFile, NewFileExplainsItselfAndReadsBack) {
  // No text was ever parsed into this one, so it has no lines of its own, and that is when the
  // writer puts its explaining comments first.
  SettingsFile file;
  file.settings.musicVolume = 0;
  file.settings.fillScreen = true;
  const std::string written = FormatSettings(file);
  EXPECT_EQ(written.rfind("# ", 0), 0u);
  for (const char* name : {"music_volume", "key.end_run", "key.jump", "key.back", "key.turbo",
                           "key.up", "key.slide", "key.left", "key.right", "pad.right"}) {
    // The newline before and the " =" after pin a whole name at the start of a line, so a mention
    // inside a comment does not count.
    EXPECT_NE(written.find(std::string("\n") + name + " ="), std::string::npos) << name;
  }
  // Keys are written with capitals and buttons in lower case, as SDL names them, in slot order.
  EXPECT_NE(written.find("\nkey.jump = Z, Return\n"), std::string::npos);
  EXPECT_NE(written.find("\npad.turbo = x, rightshoulder\n"), std::string::npos);
  SettingsFile again;
  SettingsProblems problems;
  ParseSettings(written, again, problems);
  EXPECT_EQ(problems.count, 0) << problems.first;
  EXPECT_EQ(again.settings, file.settings);
}

// Every key and button a player can take survives the file by its name.
TEST(SettingsFile, EveryBindableCodeRoundTrips) {
  int32_t keys = 0;
  for (const Device device : {Device::Keyboard, Device::Pad}) {
    // Starts at -1 to try a code below the valid ones too. The pad runs through the same range,
    // and Bindable sorts out what is no button.
    for (int32_t code = -1; code < SDL_NUM_SCANCODES; ++code) {
      if (!Bindable(device, code)) continue;
      keys += device == Device::Keyboard;
      SettingsFile file;
      // Slot 1 of slide, so its first key stays. A code that belonged to another action is taken
      // from it, which is what the two branches below deal with.
      ASSERT_TRUE(Bind(file.settings.bindings, device, kSlide, 1, code));
      SettingsFile again;
      SettingsProblems problems;
      ParseSettings(FormatSettings(file), again, problems);
      // Slide taking the only key or button of jump or back (X; A, B) leaves no way to choose
      // or back: the file reads with their defaults instead, said once.
      const Bindings& b = file.settings.bindings;
      // Both tables have the same type, so this refers to the one for the device without copying
      // it.
      const auto& slots = device == Device::Keyboard ? b.keys : b.buttons;
      const int32_t empty = device == Device::Keyboard ? kNoKey : kNoButton;
      const auto none = [empty](const int32_t(&codes)[kSlots]) {
        return codes[0] == empty && codes[1] == empty;
      };
      // The loss is judged on the bindings before they were written, so the test knows for itself
      // which codes must bring the defaults back.
      if (none(slots[kJump]) || none(slots[kBack])) {
        EXPECT_EQ(problems.count, 1) << CodeName(device, code);
        // Both devices are looked at whichever one was changed: the changed one got its defaults
        // back and the other never lost them.
        EXPECT_EQ(again.settings.bindings.keys[kBack][0], SDL_SCANCODE_X);
        EXPECT_EQ(again.settings.bindings.buttons[kJump][0], SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(again.settings.bindings.buttons[kBack][0], SDL_CONTROLLER_BUTTON_B);
        // The comparison below would fail here, as the settings read back differ from the ones
        // written.
        continue;
      }
      EXPECT_EQ(problems.count, 0) << CodeName(device, code) << ": " << problems.first;
      // The file holds no empty slots: a swap that left one reads back with the codes moved up.
      Settings want = file.settings;
      for (auto* table : {&want.bindings.keys, &want.bindings.buttons}) {
        const int32_t empty = table == &want.bindings.keys ? kNoKey : kNoButton;
        for (auto& action : *table) {
          // For example {none, Return} is written as "Return" alone and reads back as {Return,
          // none}. With both slots empty the swap changes nothing.
          if (action[0] == empty) std::swap(action[0], action[1]);
        }
      }
      EXPECT_EQ(again.settings, want) << CodeName(device, code);
    }
  }
  // Without this the test would also pass if Bindable refused every key and the loop checked
  // nothing.
  EXPECT_GT(keys, 200);
}

}  // namespace

// A line too long to be read is no setting: it stays in the file as the player wrote it, even
// when it names one, and the setting it names is written on a line of its own.
TEST(SettingsFile, ALineTooLongIsKeptAsWritten) {
  // Trimmed, this would read as volume 3. The default of 10 expected below shows that it was not.
  const std::string longNamed = "music_volume = " + std::string(kMaxSettingsLine, ' ') + "3";
  // A comment this long counts as a problem too. It ends in a two-byte UTF-8 letter, so a cut or
  // changed byte would show.
  const std::string longOther = "; " + std::string(kMaxSettingsLine, '-') + " \xC3\xA9";
  const std::string text = "mute = on\n" + longNamed + "\n" + longOther + "\nscale = 2\n";
  SettingsFile file;
  SettingsProblems problems;
  ParseSettings(text, file, problems);
  EXPECT_EQ(problems.count, 2);
  EXPECT_EQ(problems.firstLine, 2);
  EXPECT_EQ(file.settings.musicVolume, kMaxVolume) << "the long line was read";
  EXPECT_TRUE(file.settings.mute);
  EXPECT_EQ(file.settings.scale, 2);
  // One changed setting has only the unread line, the other a line that was read: the first needs
  // a new line at the end, the second is changed in place.
  file.settings.musicVolume = 4;
  file.settings.scale = 5;
  const std::string written = FormatSettings(file);
  // Taking "2\n" off and adding "5\n" keeps the length, so everything but the scale digit has to
  // match byte for byte.
  EXPECT_EQ(written.substr(0, text.size()), text.substr(0, text.size() - 2) + "5\n")
      << "lines before and the long ones themselves changed";
  EXPECT_NE(written.find("\nmusic_volume = 4\n"), std::string::npos);
  EXPECT_EQ(written.find(longNamed), text.find(longNamed));
}

// The settings table: every name its own, found again in any case, and every row's default
// written and read back as the default with no complaint.
TEST(SettingsTable, NamesAreDistinctAndDefaultsRoundTrip) {
  const Settings defaults;
  for (int32_t index = 0; index < SettingNameCount(); ++index) {
    std::string name = SettingName(index);
    SCOPED_TRACE(name);
    ASSERT_FALSE(name.empty());
    // A lookup gives one index for a name, so if each row finds itself, no two rows can share a
    // name.
    EXPECT_EQ(SettingIndex(name), index);
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    EXPECT_EQ(SettingIndex(name), index);
    Settings read;
    std::string why;
    // The default goes to text and back through the same row, so it must lie within the range that
    // row accepts.
    EXPECT_TRUE(ReadSetting(index, SettingValue(index, defaults), read, why)) << why;
    EXPECT_EQ(read, defaults);
  }
  EXPECT_EQ(SettingIndex("no_such_setting"), -1);
}

// What a read keeps comes back the same from what it writes: jump given back's only key (back
// then takes its default, which must not leave jump with nothing), and a line ending in two
// carriage returns in a file of plain line ends.
TEST(SettingsFile, WhatIsReadReadsTheSameOnceWritten) {
  // In the first case jump takes X and back is left empty. Giving X back would then empty jump, so
  // the repair has to end with a key for both.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"jump takes back's key", "key.jump = X\n"},
      {"jump and back swapped", "key.jump = X\nkey.back = Z\n"},
      {"two carriage returns", "scale = 3\nscale = oops\r\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile file;
    SettingsProblems problems;
    ParseSettings(c.text, file, problems);
    SettingsFile again;
    SettingsProblems after;
    ParseSettings(FormatSettings(file), again, after);
    EXPECT_TRUE(again.settings == file.settings);
    // Bad values are written as good ones, so problems may go away, but writing must not bring new
    // ones.
    EXPECT_LE(after.count, problems.count);
    const Bindings& keys = file.settings.bindings;
    // End run, jump and back: none of these texts empties an action on purpose, so all three must
    // still have a key in the first slot.
    for (const int32_t action : {0, 1, 2}) {
      EXPECT_TRUE(keys.keys[action][0] != kNoKey) << "action " << action << " has no key";
    }
  }
}
