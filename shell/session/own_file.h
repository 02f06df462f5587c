// The player's files the game rewrites beside its settings (settings.ini, the tokens): where one
// may be written, so that nothing put in its place (a link to another file, a file made
// read-only) is written through, replaced or opened wider.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class OwnPlace : int32_t {
  Missing,   // nothing there yet: made as the path names it
  Here,      // the path itself (a regular file, or something the reader will refuse)
  Linked,    // a link to a file of ours: written where it points, the link kept
  ReadOnly,  // ours, but without write permission: read, never written
  Foreign,   // a link to anything that is not one of ours: neither read nor written
};

struct OwnFile {
  OwnPlace place = OwnPlace::Missing;
  std::string target;  // where it is read and written; the path itself unless Linked
};

// Looks at `path`. A link counts as ours only when it leads to a regular file of this user's, of
// at most `maxBytes`, whose text `looksOurs` takes (it names one of our settings, it holds a
// token line): a link to a document, a private file or /etc is Foreign.
OwnFile LookAtOwnFile(const std::string& path, bool (*looksOurs)(std::string_view text),
                      int64_t maxBytes);
// Whether `path` is still what LookAtOwnFile found, just before writing: the same link to the
// same file, or still no link at all.
bool StillOwn(const std::string& path, const OwnFile& file);
// Writes `text` as the file LookAtOwnFile found (its mode kept, `newMode` for a new one), after
// StillOwn. False with errno set (EPERM for a place not ours to write) otherwise.
bool ReplaceOwnFile(const std::string& path, const OwnFile& file, std::string_view text,
                    unsigned newMode);
