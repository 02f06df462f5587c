// What makes two submissions one: the play a replay holds, whatever its bytes, and the names a
// reader could take for one another.
#pragma once

#include <string>
#include <string_view>

#include "shell/session/replay.h"

// The replay as the game writes it: comments, unknown header lines, line ends and the order of
// the lines as sent are gone, the keys one line a stretch. What the server keeps and gives back.
std::string CanonicalText(const Replay& replay);
// SHA-256 of all that decides the play: the file and rules versions, the seed, the high score it
// starts from, the frames and the keys of each frame (up to the one that quit, none past the
// script's end). The date, the stamp, the clock lines and the checks do not change a frame.
std::string PlayKey(const Replay& replay);
// A name as claims compare it: case folded, then 0 as o; 1, i and l as one; 5 as s; 2 as z;
// 8 as b; "rn" as m; "vv" as w; and '-', '_' and spaces as one, a run of them as one.
std::string FoldedName(std::string_view name);
