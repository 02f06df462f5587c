// mipo-scores' exit statuses (docs/scores-server.md lists them); it leaves on a failure as every
// program of the game does, through the kit's Fail.
#pragma once

#include "platform/platform.h"

enum ScoresExit : int {
  kScoresOk = 0,           // stopped by SIGTERM or SIGINT; --help, --version; verify: genuine
  kScoresRefused = 1,      // verify: a replay refused
  kScoresCannotServe = 1,  // the database, --site or the address would not open, or serving failed
  kScoresBadInput = 2,     // bad options or config; verify: unreadable or malformed
};
