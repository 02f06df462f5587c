// Replacing a file so that a crash, a kill or a full disk leaves the old contents or the new,
// never a mix: written beside it, flushed, renamed over it.
#pragma once

#include <cstddef>
#include <cstdint>

// The folder part of `file` ("." when it has none); false if it does not fit.
bool FolderOf(const char* file, char* folder, size_t size);
// Writes `size` bytes as `file` (a new one mode 0644; one already there keeps its own). A link
// named `file` is itself replaced, never written through. False, with the old file untouched and
// no temporary file left, when any step fails.
bool ReplaceFile(const char* file, const void* data, size_t size);
// The same with a new file's permission bits: 0600 for what only its owner may read.
bool ReplaceFileWithMode(const char* file, const void* data, size_t size, unsigned mode);
// Removes the temporary files a killed writer left in `folder` for files whose names end in
// `suffix`. Only while holding the folder's lock, since a live writer's file looks the same; or,
// in a folder with no lock, only those written more than `olderThanSeconds` away from now (a
// live writer's is a moment old).
void RemoveStaleTemporaries(const char* folder, const char* suffix, int64_t olderThanSeconds = 0);
