// One launch of the game, a play session, as it is recorded and kept: recorded as a replay and
// saved beside the high score after every run and at the end (the last kKeptSessions in
// replays/, the one that set the high score as best.replay). When a replay is played back,
// nothing is read or written: the high score lives in memory.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>

#include "game/run_state.h"
#include "platform/platform.h"
#include "shell/session/replay.h"

inline constexpr int32_t kKeptSessions = 20;
inline constexpr const char* kReplayFolderName = "replays";
inline constexpr const char* kBestReplayName = "best.replay";
// A driver that comes back to the frames after longer than this was away: the wait is noted as
// a hold, not counted as play.
inline constexpr int64_t kStallMs = 250;

// Raised by the writer for the game's thread to see; moves with the Launch it is in.
struct WriterFlag {
  std::atomic<bool> raised{false};
  WriterFlag() = default;
  WriterFlag(WriterFlag&& other) noexcept : raised(other.raised.load()) {}
  WriterFlag& operator=(WriterFlag&& other) noexcept {
    raised = other.raised.load();
    return *this;
  }
};

struct Launch {
  bool record = false;          // save this session's replay
  bool memoryOnly = false;      // keep the high score here instead of in its file
  int32_t storedHighScore = 0;  // memoryOnly: what the file would hold
  // The game recorded: its run (the scores, the starting high score) and a short hash of all
  // its records for the state checks, set by the frame step (AttachLaunch, shell/game.h).
  const RunState* run = nullptr;
  uint64_t (*stateHash)(const void* game) = nullptr;
  const void* game = nullptr;

  // The recording's stamp, "PROGRAM VERSION PLATFORM"; empty: this build's game (BuildStamp).
  std::string madeBy;
  // The driver's wall clock as last noted (NoteWallClock); a program without one notes none and
  // its replays have no pace.
  bool clockKnown = false;
  int64_t clockMs = 0;
  bool paced = false;           // the clock was known at the session's first frame
  int64_t originMs = 0;         // the clock then
  bool holding = false;         // the game is held still: `hold` is open
  int32_t speed = 100;          // the game speed as last noted (NoteGameSpeed), in percent
  int32_t recordedSpeed = 100;  // as the replay's speed lines leave it
  ReplayHold hold{};

  Replay replay;            // the session so far
  bool begun = false;       // seed, starting high score and name taken
  int32_t shownScore = 0;   // the score as last presented, for a run the window closed
  std::string fileName;     // under replays/
  std::string pendingText;  // formatted after a run, written from the next frame on
  bool pendingBest = false;
  int32_t pendingScore = 0;  // the high score it sets, saved after its replay (best_save.h)
  // The highest score handed to the writer; the game's thread only.
  int32_t handedScore = INT32_MIN;
  WriterFlag bestFailed;  // a best's save failed: the next title hands it on again
  std::thread writer;
  bool writeAtOnce = false;  // written before the frame goes on: a browser page has no threads
  bool warned = false;       // one line about an unwritable folder is enough
  // Told when the session begins (its first frame, with the save folder's lock held) and of
  // every best as it is saved, from the writer, never on a frame: `runs` runs are in `text`.
  // onBest says whether the run is queued for sending as durably as the best will be (true when
  // there is nothing to queue); until it is, the high score is not raised.
  // A ranked session's ticket from the server: its first run is handed on as a best is,
  // whatever its score, since the ticket counts for that run alone.
  std::string ticket;
  bool ranked = false;  // the first run is still to be handed on
  void* hookContext = nullptr;
  void (*onBegin)(void* context) = nullptr;
  bool (*onBest)(void* context, const Launch& launch, const std::string& text,
                 size_t runs) = nullptr;

  // Playback: the recorded session whose checks are compared as they pass; the first that
  // fails ends the session at once.
  const Replay* expected = nullptr;
  size_t nextCheck = 0;
  int64_t divergedAt = -1;
};

// The state checks' hash: FNV-1a over each 32-bit field, least significant byte first, from
// kHashStart.
inline constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
template <typename Record>
void MixRecord(uint64_t& hash, const Record& record) {
  static_assert(std::has_unique_object_representations_v<Record> && sizeof(Record) % 4 == 0,
                "only records of 32-bit fields hash the same everywhere");
  uint32_t fields[sizeof(Record) / 4];
  std::memcpy(fields, &record, sizeof record);
  for (const uint32_t field : fields) {
    for (int32_t shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((field >> shift) & 0xFF)) * 0x100000001b3ull;
    }
  }
}

// "mipo 1.0.0 linux" for `program` of this build ("web" in the browser's).
std::string BuildStamp(const char* program);
// The driver's wall clock in milliseconds from any start, noted before every step and while it
// holds the game still; `active` false while the window or the page is without the focus. The
// recording writes the pace from it.
void NoteWallClock(Launch& launch, int64_t ms, bool active = true);
// The driver's game speed in percent, noted before every step: a paced session records each
// change in the frames that follow it.
void NoteGameSpeed(Launch& launch, int32_t percent);
// The step held the game still this frame (one of the shell's screens shows).
void LaunchHeld(Launch& launch);
// Every frame's keys, as sampled before the frame: recorded, and the state checked at its turn.
void LaunchFrame(Launch& launch, int64_t frame, Input input);
// A run has ended; `closed` when the window closed during it.
void LaunchRunEnded(Launch& launch, bool closed);
// The run just ended set a high score of `score`: this session becomes the best, saved with it
// from the next frame on (best_save.h).
void LaunchNewBest(Launch& launch, int32_t score);
// The session is over: saves it and waits for every write.
void EndLaunch(Launch& launch);
