// The frame trace: one JSON object per presented frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "shell/game.h"

// Appends frame `frame`'s line (with its newline) to `out`.
void AppendTraceLine(std::string& out, int64_t frame, const Game& game, const FrameEvents& events);
