// The committed replay the server's tests start from, and its text with one part changed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string Committed() {
  std::ifstream in(std::string(MIPO_SOURCE_DIR) + "/tests/replays/two-runs.replay",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `text` with the first `from` made `to`; a `from` it does not hold fails the test.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
