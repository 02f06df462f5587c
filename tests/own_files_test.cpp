// The player's files the game rewrites beside its settings, attacked: settings.ini or the token
// file as a link to a private file, a script or a document, made read-only or unreadable, saved
// by an editor with a byte-order mark and CRLF, swapped for a link after it was read; and the
// temporaries killed saves leave. Nothing but our own file is ever written, and it keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "shell/online/scores.h"
#include "shell/screens/settings.h"
#include "tests/support.h"

namespace {

const std::string kTokenA(64, 'a'), kTokenB(64, 'b');

unsigned ModeOf(const fs::path& file) {
  struct stat info;
  return stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

struct Saved {
  std::string err;
  int32_t written = 0;
  bool writable = true;
};

// Loads the settings at `path`, changes one and asks for them to be saved, as the screen does.
Saved LoadChangeSave(const fs::path& path, const std::function<void()>& meanwhile = {}) {
  Saved saved;
  ::testing::internal::CaptureStderr();
  SettingsFile file = LoadSettings(path.c_str());
  saved.writable = file.writable;
  if (meanwhile) meanwhile();
  file.settings.musicVolume = 3;
  SettingsSaver saver;
  saver.path = path.string();
  RequestSave(saver, file);
  FinishSaving(saver);
  saved.written = saver.written;
  saved.err = ::testing::internal::GetCapturedStderr();
  return saved;
}

int32_t Lines(const std::string& text) {
  return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}

// settings.ini linked to what is not a settings file of ours: it stays byte for byte, with its
// mode, and so does the link; one warning.
TEST(OwnFiles, ASettingsLinkToAnythingElseLeavesItAsItWas) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned mode;
  };
  const Case cases[] = {
      {"a private file", "machine example.org login mia password hunter2\n", 0600},
      {"a script", "#!/bin/sh\necho hello\n", 0755},
      {"a document", "Dear Bo,\n\nthe key = the one under the mat.\n", 0644},
      {"an empty file", "", 0644},
      {"a file of NULs", std::string(64, '\0'), 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("own-link");
    const fs::path target = dir / "elsewhere" / "settings.ini";
    fs::create_directories(target.parent_path());
    WriteFile(target, c.bytes);
    chmod(target.c_str(), c.mode);
    const fs::path link = dir / "mipo" / "settings.ini";
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    const Saved saved = LoadChangeSave(link);
    EXPECT_EQ(ReadFile(target), c.bytes);
    EXPECT_EQ(ModeOf(target), c.mode);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(saved.writable);
    EXPECT_EQ(saved.written, 0);
    EXPECT_EQ(Lines(saved.err), 1) << saved.err;
    EXPECT_NE(saved.err.find("not a settings file of mipo's"), std::string::npos) << saved.err;
    fs::remove_all(dir);
  }
}

// A link to nothing is not followed to make the file it names; a link to someone else's
// settings file (/etc's, as root) is not ours either.
TEST(OwnFiles, ADanglingLinkOrAnotherUsersFileIsNotOurs) {
  const fs::path dir = FreshDir("own-dangling");
  const fs::path link = dir / "settings.ini";
  fs::create_symlink(dir / "cron.d" / "job", link);
  fs::create_directories(dir / "cron.d");
  EXPECT_EQ(LoadChangeSave(link).written, 0);
  EXPECT_FALSE(fs::exists(dir / "cron.d" / "job"));
  if (geteuid() == 0) {
    const fs::path theirs = dir / "theirs.ini";
    WriteFile(theirs, "music_volume = 5\n");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    fs::remove(link);
    fs::create_symlink(theirs, link);
    EXPECT_EQ(LoadChangeSave(link).written, 0);
    EXPECT_EQ(ReadFile(theirs), "music_volume = 5\n");
  }
  fs::remove_all(dir);
}

// Our own settings file behind a link, or in place, keeps its mode when it is replaced: never
// opened wider.
TEST(OwnFiles, OurSettingsFileKeepsItsModeWhenSaved) {
  const fs::path dir = FreshDir("own-mode");
  const fs::path kept = dir / "dotfiles" / "mipo.ini";
  fs::create_directories(kept.parent_path());
  WriteFile(kept, "# mine\nmute = on\n");
  chmod(kept.c_str(), 0640);
  const fs::path link = dir / "settings.ini";
  fs::create_symlink(kept, link);
  EXPECT_EQ(LoadChangeSave(link).written, 1);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_NE(ReadFile(kept).find("music_volume = 3\n"), std::string::npos);

  const fs::path plain = dir / "plain" / "settings.ini";
  fs::create_directories(plain.parent_path());
  WriteFile(plain, "mute = on\n");
  chmod(plain.c_str(), 0600);
  EXPECT_EQ(LoadChangeSave(plain).written, 1);
  EXPECT_EQ(ModeOf(plain), 0600u);
  fs::remove_all(dir);
}

// A read-only settings.ini is read, never replaced, with one warning; so is our file behind a
// link once read-only.
TEST(OwnFiles, AReadOnlySettingsFileIsLeftAsItIs) {
  const fs::path dir = FreshDir("own-readonly");
  const fs::path path = dir / "settings.ini";
  WriteFile(path, "mute = on\n");
  chmod(path.c_str(), 0444);
  ::testing::internal::CaptureStderr();
  const SettingsFile file = LoadSettings(path.c_str());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(file.settings.mute) << "still read";
  const Saved saved = LoadChangeSave(path);
  EXPECT_EQ(saved.written, 0);
  EXPECT_EQ(ReadFile(path), "mute = on\n");
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_EQ(Lines(saved.err), 1) << saved.err;
  EXPECT_NE(saved.err.find("read-only"), std::string::npos) << saved.err;
  fs::remove_all(dir);
}

// Read while a plain file, a link by the time it is saved: the save is refused, once, and the
// linked file is untouched.
TEST(OwnFiles, ALinkPutInPlaceAfterReadingIsNotWrittenThrough) {
  const fs::path dir = FreshDir("own-swap");
  const fs::path path = dir / "settings.ini";
  const fs::path secret = dir / "secret";
  WriteFile(path, "mute = on\n");
  WriteFile(secret, "mute = off\n");
  chmod(secret.c_str(), 0600);
  const Saved saved = LoadChangeSave(path, [&] {
    fs::remove(path);
    fs::create_symlink(secret, path);
  });
  EXPECT_EQ(saved.written, 0);
  EXPECT_EQ(ReadFile(secret), "mute = off\n");
  EXPECT_EQ(ModeOf(secret), 0600u);
  EXPECT_NE(saved.err.find("cannot save settings"), std::string::npos) << saved.err;
  fs::remove_all(dir);
}

// What killed saves left in the settings folder goes at start; a writer's that is a moment old,
// or a name not of that shape, stays.
TEST(OwnFiles, TemporariesOfTheSettingsFolderAreRemovedAtStart) {
  const fs::path dir = FreshDir("own-temporaries");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  for (const char* name : {".settings.ini.AbC123", ".scores-tokens.x9Y8z7"}) {
    WriteFile(dir / name, "half");
    fs::last_write_time(dir / name, old);
  }
  WriteFile(dir / ".settings.ini.Fresh1", "live");
  WriteFile(dir / ".settings.ini.toolong7", "mine");
  fs::last_write_time(dir / ".settings.ini.toolong7", old);
  ::testing::internal::CaptureStderr();
  LoadSettings((dir / "settings.ini").c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(dir / ".settings.ini.AbC123"));
  EXPECT_FALSE(fs::exists(dir / ".scores-tokens.x9Y8z7"));
  EXPECT_TRUE(fs::exists(dir / ".settings.ini.Fresh1"));
  EXPECT_TRUE(fs::exists(dir / ".settings.ini.toolong7"));
  fs::remove_all(dir);
}

// An editor's byte-order mark and CRLF are read; a new token adds one line in the file's own
// line ends, and a changed one changes its line only, every other byte kept.
TEST(OwnFiles, TokensAreAddedOrChangedALineAtATime) {
  const fs::path dir = FreshDir("own-tokens");
  const std::string file = (dir / kTokenFileName).string();
  const std::string other = kTokenA + " http://other.example Mia\r\n";
  const std::string before = "\xEF\xBB\xBF" + other + "# kept by hand\r\nnot a token line\r\n";
  WriteFile(file, before);
  chmod(file.c_str(), 0640);
  std::vector<TokenEntry> entries;
  ASSERT_EQ(ReadTokenFile(file, entries, nullptr), TokenFile::Read);
  EXPECT_EQ(FindToken(entries, "http://other.example", "Mia"), kTokenA);
  std::string why;
  const std::string made = TokenToSend(file, "http://h:1/", "Mia", why);
  ASSERT_TRUE(ValidToken(made)) << why;
  EXPECT_EQ(ReadFile(file), before + made + " http://h:1 Mia\r\n");
  EXPECT_EQ(TokenToSend(file, "http://h:1", "Mia", why), made) << "kept, not made again";
  ASSERT_TRUE(KeepToken(file, "http://other.example", "Mia", kTokenB, why)) << why;
  EXPECT_EQ(ReadFile(file), "\xEF\xBB\xBF" + kTokenB + " http://other.example Mia\r\n" +
                                "# kept by hand\r\nnot a token line\r\n" + made +
                                " http://h:1 Mia\r\n");
  EXPECT_EQ(ModeOf(file), 0640u);
  fs::remove_all(dir);
}

// A token file that cannot be read or is not ours to write gives no token and is never
// replaced: the claim waits.
TEST(OwnFiles, ATokenFileThatCannotBeReadOrWrittenIsLeftAndGivesNoToken) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned mode;
    bool link;  // the token file a link to the file
  };
  const std::string line = kTokenA + " http://other.example Mia\n";
  const Case cases[] = {
      {"read-only", line, 0444, false},
      {"NULs", line + std::string(8, '\0'), 0600, false},
      {"a link to a private file", "machine example.org password hunter2\n", 0600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("own-tokens-bad");
    const fs::path real = dir / (c.link ? "netrc" : kTokenFileName);
    WriteFile(real, c.bytes);
    chmod(real.c_str(), c.mode);
    const fs::path file = dir / kTokenFileName;
    if (c.link) fs::create_symlink(real, file);
    std::string why;
    EXPECT_EQ(TokenToSend(file.string(), "http://h:1", "Mia", why), "");
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFile(real), c.bytes);
    EXPECT_EQ(ModeOf(real), c.mode);
    fs::remove_all(dir);
  }
}

// Root reads a file of mode 000 whatever it says, so as root the attempt is made as nobody, in
// a folder anyone may write in: unreadable, it is not replaced by one holding the new token
// alone.
TEST(OwnFiles, AnUnreadableTokenFileIsNeverReplaced) {
  const fs::path dir = FreshDir("own-tokens-000");
  chmod(dir.c_str(), 0777);
  const fs::path file = dir / kTokenFileName;
  const std::string before = kTokenA + " http://other.example Mia\n";
  WriteFile(file, before);
  chmod(file.c_str(), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(120);
    if (access(file.c_str(), R_OK) == 0) _exit(121);
    std::string why;
    _exit(TokenToSend(file.string(), "http://h:1", "Mia", why).empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) >= 120) GTEST_SKIP() << "permissions do not stop this user reading";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no token to be had";
  chmod(file.c_str(), 0600);
  EXPECT_EQ(ReadFile(file), before);
  fs::remove_all(dir);
}

}  // namespace
