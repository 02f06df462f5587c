// The music played from its file as it sounds: an MP3 is kept as it is on disk and decoded a
// few thousand frames at a time by the audio thread, the only one that touches a voice's
// decoder; a WAV (the tests' tunes) is decoded whole. Both loop from their loop point.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sdl/asset_file.h"
#include "platform/sdl/music_loop.h"

struct mpg123_handle_struct;

// One piece of music as loaded: either MP3 bytes or decoded samples, or neither when the file
// would not decode (it then plays silence).
struct MusicTune {
  std::vector<uint8_t> mp3;
  Sound pcm;
  int32_t loopMs;
};

// Reads, checks and prepares `file` for `rate` frames a second of `channels`; sets `tooLong`
// when it plays longer than `maxMs`.
void LoadTune(const char* file, int64_t maxMs, int32_t rate, int32_t channels, MusicTune& tune,
              bool& tooLong);
void FreeTune(MusicTune& tune);
bool TunePlays(const MusicTune& tune);

// A place in a tune being played: the music, the pass ramping down under a restart, a preview.
struct MusicVoice {
  const MusicTune* tune;  // null: silent
  mpg123_handle_struct* decoder;
  MemoryFile file;
  int64_t frame;     // next frame to play, from the file's start
  int64_t cueFrame;  // where to start at the next fill; -1 once there
  int64_t loopFrame;
  LoopedPcm pcm;  // decoded samples'
};

// Makes the voice's decoder for `rate` frames a second of `channels` (1 or 2) 16-bit samples;
// false without one.
bool OpenVoice(MusicVoice& voice, int32_t rate, int32_t channels);
void CloseVoice(MusicVoice& voice);
// A voice moved to another place (swapped): its decoder reads through the file of the place it
// was opened in, so it is opened again where it stands on the next fill.
void RebindVoice(MusicVoice& voice);
// Sets the voice to play `tune` from `frame` on; the decoder moves there on the next fill.
void CueVoice(MusicVoice& voice, const MusicTune& tune, int64_t frame, int32_t rate,
              int32_t frameBytes);
// The voice's next `count` bytes, wrapping to the loop point at the end as often as needed;
// silence once it fails.
void FillVoice(MusicVoice& voice, uint8_t* out, uint32_t count, int32_t frameBytes);
// FillVoice for a voice with `left` frames to go, faded out over its last `fadeFrames`:
// silence past its end. Returns the frames left after these.
int32_t FillEnding(MusicVoice& voice, uint8_t* out, uint32_t count, int32_t frameBytes,
                   int32_t left, int32_t fadeFrames);
