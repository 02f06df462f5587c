// What the tests share: the headless kit driven from a key table with scripted Random answers
// and the sounds of every frame kept; fresh folders; a BMP writer; reading and writing files;
// running mipo-sim; an address nobody listens on.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/manifest.h"
#include "platform/host.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

// The headless kit for one test. Keys come from `keys` by presented frame (none past the end);
// Random answers from `randoms` in order (0 once used up) when `scriptRandom` is set, else from
// the seeded generator.
struct HeadlessHost {
  std::vector<uint32_t> keys;                     // Key bits held on frame k
  std::vector<std::vector<std::string>> effects;  // per presented frame, file names
  std::vector<std::vector<std::string>> music;    // per presented frame, "start" / "stop"
  bool scriptRandom = false;
  std::deque<int32_t> randoms;
  std::vector<int32_t> randomAsked;  // the n of every scripted Random(n)

  bool Start(bool audio = false, bool draw = false, uint32_t seed = 1, int64_t maxFrames = -1) {
    EndKit();
    HostConfig config = HeadlessConfig(seed, draw);
    config.audio = audio;
    config.maxFrames = maxFrames;
    config.keySource = [](void* self, int64_t frame) -> uint32_t {
      const auto& table = static_cast<HeadlessHost*>(self)->keys;
      return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
    };
    config.keyContext = this;
    if (scriptRandom) {
      config.randomSource = [](void* self, int32_t n) -> int32_t {
        auto* host = static_cast<HeadlessHost*>(self);
        host->randomAsked.push_back(n);
        if (host->randoms.empty()) return 0;
        const int32_t answer = host->randoms.front();
        host->randoms.pop_front();
        return answer;
      };
      config.randomContext = this;
    }
    config.onPresent = [](void* self, int64_t, const FrameEvents& events) {
      auto* host = static_cast<HeadlessHost*>(self);
      host->effects.emplace_back(events.effects, events.effects + events.effectCount);
      host->music.emplace_back(events.music, events.music + events.musicCount);
    };
    config.presentContext = this;
    ConfigureHost(config);
    return InitKit("mipo");
  }

  // Holds `mask` for `count` more frames.
  void Hold(uint32_t mask, int32_t count) { keys.insert(keys.end(), count, mask); }

  // Names the game's effect files, as the game does at start-up, so PlayEffect(Sfx) records
  // their names.
  static void NameGameEffects() { SetEffectFiles(kSfxFiles, kSfxCount); }

  ~HeadlessHost() {
    EndKit();
    ConfigureHost(HostConfig{});
  }
};

// An address on 127.0.0.1 nobody listens on: a port taken and given back.
inline std::string DeadUrl() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// A fresh, empty folder for this test and process.
inline fs::path FreshDir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  const fs::path dir =
      fs::temp_directory_path() / ("mipo-" + name + "-" + test + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The header of a mono PCM WAV (16-bit, 44.1 kHz unless asked) whose data chunk claims
// `dataBytes`.
inline std::string WavHeader(uint32_t dataBytes, uint32_t rate = 44100, uint32_t bits = 16) {
  std::string out = "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, 1, 2);
  PutLe(out, rate, 4);
  PutLe(out, rate * bits / 8, 4);
  PutLe(out, bits / 8, 2);
  PutLe(out, bits, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  return out;
}

// `count` silent MPEG-2 layer III frames of 24 bytes (8 kbit/s, 24 kHz, mono), 24 ms each: the
// most playing time an MP3 can pack into a file.
inline std::string SilentMp3(size_t count) {
  std::string frame = std::string("\xFF\xF3\x14\xC0", 4) + std::string(20, '\0');
  std::string out;
  out.reserve(frame.size() * count);
  for (size_t i = 0; i < count; ++i) out += frame;
  return out;
}

// A 24-bit bottom-up BMP; pixel(x, y) gives 0xRRGGBB.
inline void WriteBmp(const fs::path& file, int w, int h,
                     const std::function<uint32_t(int, int)>& pixel) {
  const int rowBytes = (w * 3 + 3) & ~3;
  std::string out = "BM";
  PutLe(out, 54 + rowBytes * h, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, w, 4);
  PutLe(out, h, 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  for (int i = 0; i < 6; ++i) PutLe(out, 0, 4);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = pixel(x, y);
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>((c >> 8) & 0xFF));
      out.push_back(static_cast<char>((c >> 16) & 0xFF));
    }
    out.append(rowBytes - w * 3, '\0');
  }
  WriteFile(file, out);
}

// A solid-colour BMP in the test's temporary folder; returns its path.
inline std::string WriteSolidBmp(const char* name, int w, int h, uint32_t rgb) {
  // Named by process: ctest runs tests side by side, and one must never read a picture another
  // is halfway through writing.
  const fs::path file =
      fs::path(::testing::TempDir()) / ("mipo-" + std::to_string(getpid()) + "-" + name);
  WriteBmp(file, w, h, [rgb](int, int) { return rgb; });
  return file.string();
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs mipo-sim in `dir` with `args` (shell words) and `input` on standard input.
inline Outcome RunSim(const fs::path& dir, const std::string& args, const std::string& input = "") {
  WriteFile(dir / "stdin", input);
  const std::string command =
      "cd '" + dir.string() + "' && '" MIPO_SIM_PATH "' " + args + " <stdin >stdout 2>stderr";
  Outcome outcome;
  const int raw = std::system(command.c_str());
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadFile(dir / "stdout");
  outcome.err = ReadFile(dir / "stderr");
  return outcome;
}

// The keys that start an Easy run from the title (19 frames), run it `frames` frames with Z
// tapped now and then, and end it with Escape.
inline void AddEasyRun(std::vector<uint32_t>& keys, int32_t frames) {
  keys.insert(keys.end(), 9, 0u);
  keys.push_back(kKeyZ);
  keys.insert(keys.end(), 8, 0u);
  keys.push_back(kKeyZ);
  for (int32_t i = 0; i < frames; ++i) keys.push_back(i % 50 < 10 ? kKeyZ : 0u);
  keys.push_back(kKeyEscape);
}

// X on the start page, once the title takes keys again: the session ends.
inline void AddQuit(std::vector<uint32_t>& keys) {
  keys.insert(keys.end(), 9, 0u);
  keys.push_back(kKeyX);
}
