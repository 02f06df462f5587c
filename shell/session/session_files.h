// The sessions' files in replays/: how each is named, and which are kept.
#pragma once

#include <ctime>
#include <string>

// A session's name as the game gives it: "YYYYMMDD-HHMMSSZ.replay" (UTC), with "-N" before
// ".replay" for the Nth session begun in the same second, or "YYYYMMDD-HHMMSS.replay" (local
// time, from older builds). Any other file is the player's own.
bool IsSessionName(const char* name);
// The name for a session begun at `when`, one no file in `folder` has yet.
std::string NewSessionName(const std::string& folder, std::time_t when);
// Keeps the newest kKeptSessions sessions in `folder` and always `current`, the one just
// written. Newest by the time in the name, so that a clock set back since (or a file touched)
// never sends the newest away: a name later than `current`'s comes from a clock that was ahead,
// and goes first. The time written breaks ties. Only plain files named as the game names them
// count or go.
void PruneSessions(const std::string& folder, const std::string& current);
