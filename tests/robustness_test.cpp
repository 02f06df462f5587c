// Hostile deta/ folders: every kind of file the game reads replaced by something broken or
// odd, played through mipo-sim with a timeout. The game must end normally, stay small, say at
// most one line about it and never lower the stored score.

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/manifest.h"
#include "platform/sdl/asset_file.h"
#include "tests/support.h"

namespace {

const fs::path kRepo = MIPO_SOURCE_DIR;

// Through the menu (both cursor sounds, the decide sound), an Easy run with a jump, a slide
// and a turbo, Escape, and X on the title: every picture, the music and most effects are
// loaded, and the title is entered twice, so the score file is read and may be written.
const char kScript[] =
    "9\n1 Down\n8\n1 Up\n8\n1 Z\n8\n1 Z\n30\n12 Z\n40\n20 Down\n20\n1 Space\n30\n1 Esc\n20\n1 X\n";
constexpr int64_t kMaxRssKb = 400 * 1024;
constexpr auto kTimeout = std::chrono::seconds(20);
constexpr int32_t kStoredScore = 100000;  // far above what the script scores

enum class Kind { Picture, Music, Effect, Score, Lock, Folder, Font, Audio };
enum class Hostile {
  Missing,
  Empty,
  Truncated,
  Random,
  Tiny,      // a 1 x 1 picture, a one-sample sound, one byte
  Huge,      // a header declaring far more than the file holds
  Costly,    // a JPEG of 400,000 scans; a 4 MB MP3 of 70 minutes
  SlowWav,   // a 6 kB WAV at 1 Hz, which SDL's conversion to 44.1 kHz overflows on
  DiskFull,  // Score: every write fails
  Directory,
  Fifo,
  DevZero,   // a symbolic link to /dev/zero
  Dangling,  // a symbolic link to a missing file outside deta/
  Unreadable,
  ReadOnly,   // Folder: deta/ cannot be written
  NotFolder,  // Folder: deta is a plain file
  NoFont,     // Font: an empty fontconfig setup
  NoDevice,   // Audio: no driver that opens
};

struct Case {
  std::string name;
  Kind kind;
  Hostile hostile;
  const char* warning;  // what the one warning line must mention; nullptr: nothing on stderr
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string BmpHeader(int32_t w, int32_t h, uint32_t pixelBytes) {
  std::string out = "BM";
  PutLe(out, 54 + pixelBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(w), 4);
  PutLe(out, static_cast<uint32_t>(h), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  for (int i = 0; i < 6; ++i) PutLe(out, 0, 4);
  return out;
}

// A baseline JPEG's start: SOI, then a frame header declaring w x h, then nothing.
std::string JpegHeader(int32_t w, int32_t h) {
  std::string out = "\xFF\xD8\xFF\xC0";
  out += std::string("\x00\x11\x08", 3);
  out.push_back(static_cast<char>(h >> 8));
  out.push_back(static_cast<char>(h));
  out.push_back(static_cast<char>(w >> 8));
  out.push_back(static_cast<char>(w));
  out += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return out;
}

// A 2048 x 2048 progressive JPEG whose first scan is followed by empty ones up to 4 MB: the
// decoder makes a pass over the whole picture for each.
std::string ScanBomb() {
  std::string out = "\xFF\xD8";
  out += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
  out += std::string("\xFF\xC2\x00\x0B\x08\x08\x00\x08\x00\x01\x01\x11\x00", 13);
  out += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + '\0';
  const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00", 10);
  out += scan + std::string(2048 * 2048 / 64 / 8, '\0');
  while (out.size() + scan.size() + 2 <= static_cast<size_t>(kMaxAssetBytes)) out += scan;
  return out + "\xFF\xD9";
}

std::string RandomBytes(size_t count) {
  std::string out;
  uint32_t x = 12345;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    out.push_back(static_cast<char>(x >> 24));
  }
  return out;
}

std::string ScoreBytes(int32_t score) {
  std::string out;
  PutLe(out, static_cast<uint32_t>(score), 4);
  return out;
}

// The score as the game reads it: up to 4 little-endian bytes, missing ones 0.
int32_t ScoreOf(const std::string& bytes) {
  uint32_t raw = 0;
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    raw |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  }
  return static_cast<int32_t>(raw);
}

// What the file `name` holds in place of the real one; the real bytes are `real`.
std::string HostileBytes(Hostile hostile, const std::string& name, const std::string& real) {
  const bool jpeg = name.ends_with(".JPG");
  const bool sound = name.ends_with(".mp3");
  switch (hostile) {
    case Hostile::Empty:
      return "";
    case Hostile::Truncated:
      return real.substr(0, real.size() / 2);
    case Hostile::Random:
      return RandomBytes(4096);
    case Hostile::Tiny:
      if (sound) return WavHeader(2) + std::string(2, '\0');
      if (real.size() <= 4) return real.substr(0, 1);
      return BmpHeader(1, 1, 4) + std::string(4, '\0');
    case Hostile::Huge:
      if (sound) return WavHeader(0x7FFFFF00u) + RandomBytes(64);
      if (real.size() <= 4) return real + RandomBytes(1 << 16);
      return jpeg ? JpegHeader(16000, 16000) : BmpHeader(16000, 16000, 16000u * 16000u * 3u);
    case Hostile::Costly:
      if (sound) return SilentMp3(kMaxAssetBytes / 24);
      return jpeg ? ScanBomb() : real;
    case Hostile::SlowWav:
      return sound ? WavHeader(6087, 1, 8) + std::string(6087, '\x80') : real;
    default:
      return real;
  }
}

struct Outcome {
  int status = -1;
  bool hung = false;
  int64_t maxRssKb = 0;
  int64_t cpuMs = 0;
  std::string err;
};

// A folder of its own with a copy of the game's deta/ and a stored score far above the script's.
class SimFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name) c = (c == '/') ? '-' : c;
    dir_ = fs::temp_directory_path() / ("mipo-robust-" + name + "-" + std::to_string(getpid()));
    Clean();
    fs::create_directories(dir_ / kDataFolder);
    fs::create_directories(dir_ / "out");
    for (const auto& entry : fs::directory_iterator(kRepo / kDataFolder)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name == kHighScoreName || name.starts_with(".")) continue;
      fs::copy_file(entry.path(), dir_ / kDataFolder / name);
    }
    WriteFile(dir_ / kDataFolder / kHighScoreName, ScoreBytes(kStoredScore));
    WriteFile(dir_ / "run.keys", kScript);
  }
  void TearDown() override {
    if (!HasFailure()) Clean();
  }
  void Clean() {
    std::error_code ec;
    if (fs::exists(dir_, ec)) {
      // Give back every permission a case took away, so the folder can go.
      for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
        if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, ec);
      }
      fs::permissions(dir_, fs::perms::owner_all, ec);
      fs::permissions(dir_ / kDataFolder, fs::perms::owner_all, ec);
    }
    fs::remove_all(dir_, ec);
  }

  // Runs mipo-sim in the folder; as an unprivileged user when asked and we are root, since
  // permissions do not hold root back. `environment` holds NAME=VALUE pairs to set.
  Outcome Sim(const std::vector<std::string>& extra, bool unprivileged,
              const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args = {MIPO_SIM_PATH, "--seed",   "1",   "--keys",
                                     "run.keys",    "--frames", "600", "--audio"};
    args.insert(args.end(), extra.begin(), extra.end());
    // A pipe, not a file: a file could not be written either under a file size limit.
    int errPipe[2] = {-1, -1};
    const bool piped = pipe2(errPipe, O_CLOEXEC) == 0;
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    Outcome outcome;
    if (unprivileged && geteuid() == 0) {
      // The build folder may sit where the unprivileged user cannot reach; the binaries can
      // (mipo-sim runs mipo-sim-sdl from its own folder for the sound).
      const fs::path built = fs::path(args[0]).parent_path();
      for (const char* program : {"mipo-sim-sdl", "mipo-sim"}) {
        const fs::path copy = dir_ / "out" / program;
        fs::copy_file(built / program, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        args[0] = copy.string();
      }
    }
    if (!piped || devNull < 0) {
      ADD_FAILURE() << "cannot open the output files";
      return outcome;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(errPipe[1], 2);
      if (chdir(dir_.c_str()) != 0) _exit(120);
      if (unprivileged && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(121);
      }
      for (const std::string& pair : environment) putenv(const_cast<char*>(pair.c_str()));
      if (fileSizeLimit_ >= 0) {
        // A full disk, as near as a test gets: writes fail instead of stopping the program.
        const rlimit limit = {static_cast<rlim_t>(fileSizeLimit_),
                              static_cast<rlim_t>(fileSizeLimit_)};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
      }
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(122);
    }
    close(errPipe[1]);
    close(devNull);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    const auto drain = [&outcome, fd = errPipe[0]] {
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) outcome.err.append(buffer, n);
    };
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    int status = 0;
    rusage usage{};
    for (;;) {
      drain();
      const pid_t done = wait4(pid, &status, WNOHANG, &usage);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        outcome.hung = true;
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drain();
    close(errPipe[0]);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.maxRssKb = usage.ru_maxrss;
    outcome.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    return outcome;
  }

  fs::path dir_;
  int64_t fileSizeLimit_ = -1;  // bytes any file may grow to; -1: no limit
};

class Robustness : public SimFolder, public ::testing::WithParamInterface<Case> {};

// Files of the kind, as paths inside deta/.
std::vector<std::string> FilesOf(Kind kind) {
  switch (kind) {
    case Kind::Picture:
      return [] {
        std::vector<std::string> names;
        for (const PictureFile& file : kPictureFiles) names.push_back(file.name);
        return names;
      }();
    case Kind::Music:
      return {kMusicFile};
    case Kind::Effect:
      return {std::begin(kSfxFiles), std::end(kSfxFiles)};
    case Kind::Score:
      return {kHighScoreName};
    case Kind::Lock:
      return {".lock"};
    default:
      return {};
  }
}

TEST_P(Robustness, PlaysThroughEndsNormallyAndKeepsTheScore) {
  const Case& c = GetParam();
  const fs::path deta = dir_ / kDataFolder;
  bool unprivileged = c.hostile == Hostile::Unreadable || c.hostile == Hostile::ReadOnly;
  std::vector<std::string> environment;
  std::vector<std::string> extra;

  for (const std::string& name : FilesOf(c.kind)) {
    const fs::path file = deta / name;
    if (c.kind == Kind::Lock) WriteFile(file, "");  // as a previous start leaves it
    const std::string real = ReadFile(file);
    switch (c.hostile) {
      case Hostile::Missing:
        fs::remove(file);
        break;
      case Hostile::Directory:
        fs::remove(file);
        fs::create_directories(file / "inside");
        break;
      case Hostile::Fifo:
        fs::remove(file);
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        break;
      case Hostile::DevZero:
        fs::remove(file);
        fs::create_symlink("/dev/zero", file);
        break;
      case Hostile::Dangling:
        fs::remove(file);
        fs::create_symlink(dir_ / "out" / ("outside-" + name), file);
        break;
      case Hostile::Unreadable:
        fs::permissions(file, fs::perms::none);
        break;
      default:
        WriteFile(file, HostileBytes(c.hostile, name, real));
        break;
    }
  }
  if (c.kind == Kind::Folder) {
    if (c.hostile == Hostile::Missing) fs::remove_all(deta);
    if (c.hostile == Hostile::NotFolder) {
      fs::remove_all(deta);
      WriteFile(deta, "not a folder");
    }
    if (c.hostile == Hostile::ReadOnly) {
      fs::permissions(deta, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    }
  }
  if (c.kind == Kind::Font) {
    const fs::path fontconfig = dir_ / "fonts.conf";
    WriteFile(fontconfig, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    environment = {"FONTCONFIG_FILE=" + fontconfig.string()};
  }
  // Drawn, so that text and pictures are read at all (pictures on the thread that decodes them
  // while the kit starts).
  if (c.kind == Kind::Font || c.kind == Kind::Picture) {
    extra = {"--shots", "out/shots", "--shot-every", "200"};
  }
  if (c.kind == Kind::Audio) environment = {"SDL_AUDIODRIVER=none-such"};
  if (c.hostile == Hostile::DiskFull) {
    // Two runs that each beat the stored score, and neither can be saved: said once.
    WriteFile(deta / kHighScoreName, ScoreBytes(5));
    WriteFile(dir_ / "run.keys",
              "9\n1 Z\n8\n1 Z\n90\n1 Esc\n20\n1 Z\n8\n1 Z\n90\n1 Esc\n20\n1 X\n");
    fileSizeLimit_ = 2;
  }
  if (unprivileged && geteuid() == 0) {
    // The unprivileged player may write where a player owning the folder could.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(dir_ / "out", fs::perms::all);
    if (c.hostile != Hostile::ReadOnly) fs::permissions(deta, fs::perms::all);
  }
  const bool scoreIsOdd =
      c.kind == Kind::Score && (c.hostile == Hostile::Directory || c.hostile == Hostile::Fifo ||
                                c.hostile == Hostile::DevZero || c.hostile == Hostile::Unreadable);
  const std::string scoreBefore =
      (c.kind == Kind::Folder || scoreIsOdd) ? "" : ReadFile(deta / kHighScoreName);
  struct stat before {};
  lstat((deta / kHighScoreName).c_str(), &before);

  const Outcome o = Sim(extra, unprivileged, environment);

  EXPECT_FALSE(o.hung) << "no end within the time limit";
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_LT(o.maxRssKb, kMaxRssKb) << "peak memory in kB";
  if (c.warning) {
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(o.err.starts_with("mipo-sim: ")) << o.err;
    EXPECT_NE(o.err.find(c.warning), std::string::npos) << o.err;
  } else {
    // Decoders may grumble about a broken file in their own words; the game says nothing.
    EXPECT_EQ(o.err.find("mipo"), std::string::npos) << o.err;
  }
  EXPECT_EQ(o.err.find("Sanitizer"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("runtime error"), std::string::npos) << o.err;

  // The score: a readable file never goes down; anything odd is left exactly as it was.
  struct stat after {};
  lstat((deta / kHighScoreName).c_str(), &after);
  if (scoreIsOdd) {
    EXPECT_EQ(after.st_mode, before.st_mode) << "the high-score file was replaced";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the high-score file was replaced";
    if (c.hostile == Hostile::Unreadable) {
      fs::permissions(deta / kHighScoreName, fs::perms::owner_read);
      EXPECT_EQ(ReadFile(deta / kHighScoreName), ScoreBytes(kStoredScore));
    }
  } else if (c.kind != Kind::Folder && !scoreBefore.empty()) {
    EXPECT_GE(ScoreOf(ReadFile(deta / kHighScoreName)), ScoreOf(scoreBefore)) << "score lowered";
  }
  if (c.hostile == Hostile::Dangling) {
    for (const std::string& name : FilesOf(c.kind)) {
      EXPECT_FALSE(fs::exists(dir_ / "out" / ("outside-" + name))) << "made a file outside deta/";
    }
  }
  if (fs::is_directory(deta)) {
    for (const auto& entry : fs::directory_iterator(deta)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".deta.dat."))
          << "temporary file left: " << entry.path();
    }
  }
}

std::vector<Case> Cases() {
  struct KindName {
    Kind kind;
    const char* name;
  };
  struct HostileName {
    Hostile hostile;
    const char* name;
  };
  const KindName kinds[] = {{Kind::Picture, "Pictures"},
                            {Kind::Music, "Music"},
                            {Kind::Effect, "Effects"},
                            {Kind::Score, "Score"},
                            {Kind::Lock, "Lock"}};
  const HostileName hostiles[] = {
      {Hostile::Missing, "Missing"},
      {Hostile::Empty, "Empty"},
      {Hostile::Truncated, "Truncated"},
      {Hostile::Random, "Random"},
      {Hostile::Tiny, "Tiny"},
      {Hostile::Huge, "HugeDeclaredSize"},
      {Hostile::Directory, "Directory"},
      {Hostile::Fifo, "Fifo"},
      {Hostile::DevZero, "LinkToDevZero"},
      {Hostile::Dangling, "DanglingLink"},
      {Hostile::Unreadable, "Unreadable"},
  };
  std::vector<Case> cases;
  for (const KindName& k : kinds) {
    for (const HostileName& h : hostiles) {
      const char* warning = nullptr;
      const bool odd = h.hostile == Hostile::Directory || h.hostile == Hostile::Fifo ||
                       h.hostile == Hostile::DevZero || h.hostile == Hostile::Unreadable;
      if (k.kind == Kind::Score && odd) warning = "deta/deta.dat";
      if (k.kind == Kind::Lock && (odd || h.hostile == Hostile::Dangling)) warning = "deta/.lock";
      cases.push_back({std::string(k.name) + h.name, k.kind, h.hostile, warning});
    }
  }
  cases.push_back({"NoDetaFolder", Kind::Folder, Hostile::Missing, "deta/"});
  cases.push_back({"DetaIsAFile", Kind::Folder, Hostile::NotFolder, "deta/"});
  cases.push_back({"ReadOnlyDetaFolder", Kind::Folder, Hostile::ReadOnly, "read-only"});
  cases.push_back({"NoUsableFont", Kind::Font, Hostile::NoFont, "font"});
  cases.push_back({"NoAudioDevice", Kind::Audio, Hostile::NoDevice, "audio device"});
  cases.push_back({"PicturesOfThousandsOfScans", Kind::Picture, Hostile::Costly, nullptr});
  cases.push_back({"MusicOfSeventyMinutes", Kind::Music, Hostile::Costly, "mipoda.mp3"});
  cases.push_back({"EffectsOfSeventyMinutes", Kind::Effect, Hostile::Costly, "sound effects"});
  cases.push_back({"MusicAt1Hz", Kind::Music, Hostile::SlowWav, nullptr});
  cases.push_back({"EffectsAt1Hz", Kind::Effect, Hostile::SlowWav, nullptr});
  cases.push_back({"ScoreOnAFullDisk", Kind::Score, Hostile::DiskFull, "deta/deta.dat"});
  return cases;
}

TEST_F(SimFolder, TemporariesOfInterruptedSavesGoAtTheNextStart) {
  const fs::path deta = dir_ / kDataFolder;
  const char* const stale[] = {".deta.dat.AbC123", ".deta.dat.zzzzzz", ".deta.dat.000000",
                               ".best.replay.Xy12Z9", "replays/.20261213-101500Z.replay.q1W2e3"};
  const char* const others[] = {".deta.dat.keep-me",
                                ".deta.dat.AbC1234",
                                "deta.dat.AbC123",
                                "notes.txt",
                                "replays/20261213-101500Z.replay",
                                "replays/.notes.txt.AbC123"};
  fs::create_directories(deta / "replays");
  for (const char* name : stale) WriteFile(deta / name, "\x01");
  for (const char* name : others) WriteFile(deta / name, "x");
  fs::create_directories(deta / ".deta.dat.dir123");
  const Outcome o = Sim({"--frames", "1"}, false);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  for (const char* name : stale) EXPECT_FALSE(fs::exists(deta / name)) << name;
  for (const char* name : others) EXPECT_TRUE(fs::exists(deta / name)) << name;
  EXPECT_TRUE(fs::is_directory(deta / ".deta.dat.dir123"));
  EXPECT_EQ(ReadFile(deta / kHighScoreName), ScoreBytes(kStoredScore));
}

// The costliest sounds the game still takes, a music of just under two minutes and effects of
// just under five seconds packed as tightly as MP3 and WAV allow, cost at most 64 MB and 2 s
// of CPU over the same start-up without them (with room for the sanitizers' own cost).
TEST_F(SimFolder, TheLongestSoundsTakenStayWithinTheDecodingBudget) {
  const fs::path deta = dir_ / kDataFolder;
  WriteFile(dir_ / "run.keys", "9\n1 Z\n8\n1 Z\n30\n1 Esc\n20\n1 X\n");
#if defined(__SANITIZE_THREAD__)
  constexpr int64_t kSlower = 8;  // ThreadSanitizer's shadow memory is the larger
#elif defined(__SANITIZE_ADDRESS__)
  constexpr int64_t kSlower = 4;
#else
  constexpr int64_t kSlower = 1;
#endif
  const auto set = [&](const std::string& music, const std::string& effect) {
    WriteFile(deta / kMusicFile, music);
    for (const char* file : kSfxFiles) WriteFile(deta / file, effect);
  };
  set("", "");
  const Outcome silent = Sim({}, false);
  ASSERT_EQ(silent.status, 0) << silent.err;
  struct Longest {
    const char* name;
    std::string music, effect;
  };
  const Longest cases[] = {
      {"MP3", SilentMp3(119'990 / 24), SilentMp3(4'990 / 24)},
      {"WAV at 8 kHz, 8 bits", WavHeader(8000 * 119, 8000, 8) + std::string(8000 * 119, '\x80'),
       WavHeader(39'900, 8000, 8) + std::string(39'900, '\x80')},
  };
  for (const Longest& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.music, c.effect);
    const Outcome o = Sim({}, false);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "") << "taken without a word";
    EXPECT_LE(o.maxRssKb - silent.maxRssKb, 64 * 1024 * kSlower) << "kB over no sounds at all";
    EXPECT_LE(o.cpuMs - silent.cpuMs, 2000 * kSlower) << "ms of CPU over no sounds at all";
  }
}

// Nothing the game draws is over 400 x 300: larger pictures are refused before decoding.
TEST(PictureSize, PicturesOver2048PixelsEitherWayAreRefused) {
  const fs::path dir = FreshDir("picsize");
  struct Size {
    int w, h;
    bool loads;
  };
  const Size sizes[] = {
      {400, 300, true}, {2048, 2, true}, {2049, 2, false}, {2, 2049, false}, {3000, 3000, false}};
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start());
  for (const Size& size : sizes) {
    for (const char* type : {"bmp", "JPG", "png"}) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + "." + type);
      SDL_Surface* surface =
          SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 24, SDL_PIXELFORMAT_RGB24);
      ASSERT_NE(surface, nullptr);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 30, 30));
      const fs::path file = dir / (std::string("picture.") + type);
      const int saved = type[0] == 'b'   ? SDL_SaveBMP(surface, file.c_str())
                        : type[0] == 'J' ? IMG_SaveJPG(surface, file.c_str(), 90)
                                         : IMG_SavePNG(surface, file.c_str());
      SDL_FreeSurface(surface);
      ASSERT_EQ(saved, 0) << SDL_GetError();
      EXPECT_EQ(LoadImage(file.c_str()) >= 0, size.loads);
    }
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(HostileDeta, Robustness, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
