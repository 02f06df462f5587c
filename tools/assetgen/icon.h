// The game's icon: the runner's face, drawn smooth at any size (the window's icon and the
// desktop's icons), with a transparent background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// The sizes desktops look for, in pixels, and the two a web app manifest asks for (192, 512).
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};

// size x size pixels, 0xAARRGGBB with straight alpha, rows top to bottom.
std::vector<std::uint32_t> DrawIcon(int size);

// Throws std::runtime_error when the file cannot be written.
void SaveIconPng(int size, const std::string& path);

}  // namespace assetgen
