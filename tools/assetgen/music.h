// The running theme: a 40-bar chiptune loop in three sections with a one-eighth pick-up in
// front.
#pragma once

#include "game/manifest.h"
#include "synth.h"

namespace assetgen {

// The game restarts the loop at the whole sample at its loop point; the pick-up fills exactly
// that much.
inline constexpr int kMusicIntroFrames = kMusicLoopMs * kSampleRate / 1000;
// Two sixteenths make the pick-up, which fixes the tempo at about 122 beats per minute.
inline constexpr int kSixteenthFrames = kMusicIntroFrames / 2;
inline constexpr int kMusicBars = 40;
// The verse, bars 17 to 32, in sixteenths from the top of the loop.
inline constexpr int kVerseStart = 16 * 16;
inline constexpr int kVerseEnd = 32 * 16;
inline constexpr int kMusicLoopFrames = kMusicBars * 16 * kSixteenthFrames;
inline constexpr int kMusicFrames = kMusicIntroFrames + kMusicLoopFrames;

// Intro followed by the loop body, kMusicFrames long. The body is rendered around a circle,
// so its last sample runs straight on into its first.
Signal MusicTrack();

}  // namespace assetgen
