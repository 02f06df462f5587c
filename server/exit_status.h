// mipo-scores' exit statuses (docs/scores-server.md lists them), and its one way out on a
// failure: the reason through the kit's Warn, as every program of the game says it.
#pragma once

#include <string>

#include "platform/platform.h"

enum ScoresExit : int {
  kScoresOk = 0,           // stopped by SIGTERM or SIGINT; --help, --version; verify: genuine
  kScoresRefused = 1,      // verify: a replay refused
  kScoresCannotServe = 1,  // the database, --site or the address would not open, or serving failed
  kScoresBadInput = 2,     // bad options or config; verify: unreadable or malformed
};

// Warns `why` ("mipo-scores: why") and gives the status to leave with.
inline int Fail(ScoresExit status, const std::string& why) {
  Warn("%s", why.c_str());
  return status;
}
