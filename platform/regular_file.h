// Reading a file that may be anything at all (a FIFO, a device, a folder, something huge)
// without blocking and without reading more than was asked for.
#pragma once

#include <cstdint>
#include <vector>

// Reads the whole of `path` into `bytes` if it is a regular file of at most `maxBytes`. On
// failure `error` is the errno of the open, or 0 when the path is not a regular file or is too
// big.
bool ReadRegularFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& bytes, int& error);
