// MP3 encoding through libmp3lame, with the LAME/Xing tag so decoders trim delay and padding.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

// Mono 44.1 kHz, constant bitrate. Throws on encoder failure.
std::vector<std::uint8_t> EncodeMp3(const std::vector<std::int16_t>& pcm, int kbps);

}  // namespace assetgen
