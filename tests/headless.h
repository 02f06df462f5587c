// Drives the kit without a window: keys from a per-frame table, sounds recorded per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/platform.h"

struct HeadlessKit {
  std::vector<uint32_t> keys;                     // keys held on frame k; none past the end
  std::vector<std::vector<std::string>> effects;  // per presented frame
  std::vector<std::vector<std::string>> music;
  std::vector<int32_t> randoms;  // scripted Random answers, used in order when not empty
  size_t nextRandom = 0;

  bool Start(bool audio = false, bool draw = false, uint32_t seed = 1) {
    HostConfig config = HeadlessConfig(seed, draw);
    config.audio = audio;
    config.keySource = [](void* self, int64_t frame) -> uint32_t {
      const auto& table = static_cast<HeadlessKit*>(self)->keys;
      return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
    };
    config.keyContext = this;
    if (!randoms.empty()) {
      config.randomSource = [](void* self, int32_t) -> int32_t {
        auto* kit = static_cast<HeadlessKit*>(self);
        return kit->nextRandom < kit->randoms.size() ? kit->randoms[kit->nextRandom++] : 0;
      };
      config.randomContext = this;
    }
    config.onPresent = [](void* self, int64_t, const FrameEvents& events) {
      auto* kit = static_cast<HeadlessKit*>(self);
      kit->effects.emplace_back(events.effects, events.effects + events.effectCount);
      kit->music.emplace_back(events.music, events.music + events.musicCount);
    };
    config.presentContext = this;
    ConfigureHost(config);
    return InitKit("mipo");
  }

  // Holds `mask` for `count` more frames.
  void Hold(uint32_t mask, int32_t count) { keys.insert(keys.end(), count, mask); }

  ~HeadlessKit() {
    EndKit();
    ConfigureHost(HostConfig{});
  }
};
