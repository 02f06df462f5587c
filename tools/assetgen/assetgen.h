// The whole deta/ set, by file name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// Every file the generator owns, in the order it writes them.
std::vector<std::string> AssetNames();

// Writes every asset into dir (which must exist). Throws std::runtime_error on failure.
void WriteAssets(const std::filesystem::path& dir);

// The desktop's and the page's icons, "mipo-N.png" for every size in kIconSizes, into dir (which
// must exist).
std::string IconFileName(int size);
void WriteIcons(const std::filesystem::path& dir);

}  // namespace assetgen
