// The exit statuses of mipo and mipo-sim, one meaning each (the README and mipo(6) list them).
#pragma once

enum ExitStatus : int {
  kExitOk = 0,          // done; a replay that matches (or, in the window, stopped by the viewer)
  kExitDiffers = 1,     // a replay that does not match, or that this game refuses to judge
  kExitBadInput = 2,    // bad options, or a malformed key script or replay
  kExitNotChecked = 3,  // mipo-sim: a replay cut short by --frames
  kExitCannotRun = 4,   // no pictures and sounds; mipo-sim: no display, the save folder in use,
                        // or the trace or pictures could not be written
  // mipo: its kit cannot start (no display, or another copy holds the save folder). The game
  // has always answered -1 then, and callers look for exactly that.
  kExitNoKit = 255,
};
