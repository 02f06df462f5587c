// The settings file on disk: where it is, whatever may stand in its place, and the saver that
// writes it beside the game.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "shell/screens/settings.h"
#include "tests/support.h"

namespace {

int32_t Lines(const std::string& text) {
  return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Loaded {
  SettingsFile file;
  std::string err;
};

Loaded Load(const fs::path& path) {
  ::testing::internal::CaptureStderr();
  Loaded loaded{LoadSettings(path.c_str()), ""};
  loaded.err = ::testing::internal::GetCapturedStderr();
  return loaded;
}

TEST(SettingsFile, PathFollowsXdg) {
  struct Case {
    const char* configHome;
    const char* home;
    const char* path;  // nullptr: none
  } cases[] = {
      {"/cfg", "/home/p", "/cfg/mipo/settings.ini"},
      {"", "/home/p", "/home/p/.config/mipo/settings.ini"},
      {nullptr, "/home/p", "/home/p/.config/mipo/settings.ini"},
      {"relative/cfg", "/home/p", "/home/p/.config/mipo/settings.ini"},
      {"relative", "relative", nullptr},
      {nullptr, "", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string path = "untouched";
    EXPECT_EQ(SettingsPath(c.configHome, c.home, path), c.path != nullptr);
    if (c.path) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST(SettingsFile, HostileFilesGiveDefaultsAndOneWarning) {
  const fs::path dir = FreshDir("settings");
  std::string garbage(4096, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) >> 3);
  std::string manyBad;
  for (int i = 0; i < 500; ++i) manyBad += "music_volume = " + std::to_string(100 + i) + "\n";
  // Exactly the limit is still read; one more byte and nothing is.
  std::string comment;
  const std::string filler = "# " + std::string(61, '.') + "\n";
  while (comment.size() + filler.size() + 10 <= static_cast<size_t>(kMaxSettingsBytes)) {
    comment += filler;
  }
  comment += std::string(kMaxSettingsBytes - comment.size() - 11, '#');
  comment += "\nmute = on\n";
  ASSERT_EQ(comment.size(), static_cast<size_t>(kMaxSettingsBytes));

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    int32_t warnings;
    bool writable;
    bool mute;  // the one setting a readable case gives
  } cases[] = {
      {"missing", [](const fs::path&) {}, 0, true, false},
      {"directory", [](const fs::path& p) { fs::create_directories(p); }, 1, false, false},
      {"symlink loop",
       [](const fs::path& p) {
         fs::create_symlink(p.string() + ".b", p);
         fs::create_symlink(p, p.string() + ".b");
       },
       1, false, false},
      {"a file where the folder is",
       [](const fs::path& p) { WriteFile(p.parent_path().parent_path(), "x"); }, 1, false, false},
      {"FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, 1, false, false},
      {"binary garbage", [&](const fs::path& p) { WriteFile(p, "mute = on\n" + garbage); }, 1, true,
       false},
      {"just over the limit", [&](const fs::path& p) { WriteFile(p, comment + "\n"); }, 1, true,
       false},
      {"huge and sparse",
       [](const fs::path& p) {
         WriteFile(p, "mute = on\n");
         fs::resize_file(p, int64_t{1} << 36);
       },
       1, true, false},
      {"at the limit", [&](const fs::path& p) { WriteFile(p, comment); }, 0, true, true},
      {"hundreds of bad lines", [&](const fs::path& p) { WriteFile(p, "mute = on\n" + manyBad); },
       1, true, true},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / std::to_string(index++);
    fs::create_directories(folder);
    const bool intoFile = std::string(c.name) == "a file where the folder is";
    const fs::path path =
        intoFile ? folder / "folder" / "mipo" / "settings.ini" : folder / "settings.ini";
    c.make(path);
    const Loaded loaded = Load(path);
    EXPECT_EQ(Lines(loaded.err), c.warnings) << loaded.err;
    if (c.warnings) {
      EXPECT_EQ(loaded.err.rfind("mipo: ", 0), 0u) << loaded.err;
    }
    EXPECT_EQ(loaded.file.writable, c.writable);
    Settings want;
    want.mute = c.mute;
    EXPECT_EQ(loaded.file.settings, want);
  }
}

// Root reads whatever the permissions say, so as root the read is made as nobody, in a child.
TEST(SettingsFile, UnreadableFileGivesDefaultsAndOneWarning) {
  const fs::path dir = FreshDir("settings");
  const fs::path path = dir / "settings.ini";
  WriteFile(path, "mute = on\n");
  chmod(path.c_str(), 0);
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], 2);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(120);
    }
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) _exit(121);
    const SettingsFile file = LoadSettings(path.c_str());
    _exit((file.writable ? 1 : 0) | (file.settings == Settings{} ? 2 : 0));
  }
  close(errPipe[1]);
  std::string err;
  char buffer[512];
  for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
  close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 120 || WEXITSTATUS(status) == 121) {
    GTEST_SKIP() << "permissions do not stop this user reading";
  }
  EXPECT_EQ(WEXITSTATUS(status), 2) << "not writable, all defaults";
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
}

TEST(SettingsSaver, WritesTheNewestAndKeepsUnknownLines) {
  const fs::path dir = FreshDir("settings");
  const fs::path path = dir / "config" / "mipo" / "settings.ini";  // folders made as needed
  fs::create_directories(path.parent_path());
  WriteFile(path, "# mine\nfuture = 1\nmusic_volume = 3\n");
  SettingsFile file = Load(path).file;
  EXPECT_EQ(file.settings.musicVolume, 3);
  {
    SettingsSaver saver;
    saver.path = path.string();
    for (int32_t volume = 0; volume <= kMaxVolume; ++volume) {
      file.settings.musicVolume = volume;
      RequestSave(saver, file);
    }
    FinishSaving(saver);
    EXPECT_GE(saver.written.load(), 1);
    EXPECT_LE(saver.written.load(), kMaxVolume + 1);
    EXPECT_EQ(ReadFile(path).substr(0, 37), "# mine\nfuture = 1\nmusic_volume = 10\ne");
    // Another request after the writer has finished starts a new one.
    file.settings.mute = true;
    RequestSave(saver, file);
  }  // the saver's end waits for it
  EXPECT_EQ(Load(path).file.settings, file.settings);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  // A fresh place: the folders are made, private.
  const fs::path fresh = dir / "new" / "mipo" / "settings.ini";
  SettingsSaver saver;
  saver.path = fresh.string();
  RequestSave(saver, SettingsFile{});
  FinishSaving(saver);
  ASSERT_EQ(stat((dir / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(fresh), FormatSettings(SettingsFile{}));
}

TEST(SettingsSaver, ALinkStaysALink) {
  const fs::path dir = FreshDir("settings");
  fs::create_directories(dir / "dotfiles");
  WriteFile(dir / "dotfiles" / "mipo.ini", "# kept elsewhere\nmute = off\n");
  const fs::path link = dir / "settings.ini";
  fs::create_symlink(dir / "dotfiles" / "mipo.ini", link);
  SettingsFile file = Load(link).file;
  file.settings.mute = true;
  SettingsSaver saver;
  saver.path = link.string();
  RequestSave(saver, file);
  FinishSaving(saver);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(dir / "dotfiles" / "mipo.ini").substr(0, 27), "# kept elsewhere\nmute = on\n");
}

TEST(SettingsSaver, LeavesAloneWhatItCouldNotRead) {
  const fs::path dir = FreshDir("settings");
  const fs::path path = dir / "settings.ini";
  fs::create_directories(path);
  SettingsFile file = Load(path).file;
  SettingsSaver saver;
  saver.path = path.string();
  file.settings.mute = true;
  RequestSave(saver, file);
  FinishSaving(saver);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(saver.written.load(), 0);
}

TEST(SettingsSaver, WarnsOnceWhenItCannotWrite) {
  const fs::path dir = FreshDir("settings");
  WriteFile(dir / "file", "x");
  SettingsSaver saver;
  saver.path = (dir / "file" / "mipo" / "settings.ini").string();
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    RequestSave(saver, SettingsFile{});
    FinishSaving(saver);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("cannot save settings"), std::string::npos) << err;
  EXPECT_EQ(saver.written.load(), 0);
}
}  // namespace
