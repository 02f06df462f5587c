// The game talking to the high-score server with libcurl: runs that beat the player's best are
// sent from a thread of their own, and --daily asks for today's seeds before the window opens.
// Nothing here runs on a frame, and quitting waits for a send a moment at most. The request
// itself, the answers' reading and --daily are in scores_http.cpp.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "shell/online/scores.h"

struct Launch;

inline constexpr int32_t kConnectTimeoutMs = 3000;
// The server plays a replay through before it answers.
inline constexpr int32_t kSendTimeoutMs = 60000;
inline constexpr int32_t kDailyTimeoutMs = 3000;
// How long the end of a session waits for a send under way before leaving it to the next start.
inline constexpr int32_t kFinishWaitMs = 2000;
// No answer of the server's comes near it.
inline constexpr size_t kMaxAnswerBytes = 1 << 20;

enum class Sent : int32_t {
  Accepted,  // on the server's boards (or already there): the file goes
  Refused,   // refused for good: the file goes, and the reason is said
  Kept,      // not now (offline, busy, a strange answer): the file stays for the next try
};

struct ScoresSender {
  std::string server;     // as ServerBase gives it
  std::string name;       // the player's name on the boards
  std::string tokenFile;  // where tokens are kept; "" for nowhere: no claim is sent
  std::string outbox;     // the folder of files waiting to be sent

  std::atomic<bool> abort{false};   // set to give up a send under way at once
  std::atomic<bool> enabled{true};  // the player's switch: off, nothing is queued or sent
  std::atomic<int32_t> accepted{0};
  std::atomic<int32_t> refused{0};
  std::atomic<int32_t> kept{0};

  std::mutex lock;
  std::condition_variable wake;
  int32_t queued = 0;     // files queued since the thread last looked; guarded by `lock`
  bool stopping = false;  // guarded by `lock`
  bool done = false;      // the thread has returned; guarded by `lock`
  std::thread thread;

  ScoresSender() = default;
  ScoresSender(const ScoresSender&) = delete;
  ScoresSender& operator=(const ScoresSender&) = delete;
  ~ScoresSender();
};

// Sends the outbox file `file` now, says on stderr how it went and removes it unless Kept. A
// first claim goes only once its new token is kept; only the server's own refusal (a JSON body
// with its "error") removes a run it did not take.
Sent SendQueued(ScoresSender& sender, const std::string& file);
// Sends the outbox's files, in name order, until one has to be kept for later.
void SendOutbox(ScoresSender& sender);
// Starts the thread: it sends the outbox, then every file queued, until StopSending.
void StartSending(ScoresSender& sender);
// Writes `text` into the outbox as `name` (never half-written, and durably) and wakes the
// thread. False, having said why, when it cannot be written.
bool QueueRun(ScoresSender& sender, const std::string& text, const std::string& name);
// Waits up to `waitMs` for the thread to send what is queued, then gives up what is under way
// (it stays in the outbox) and joins it.
void StopSending(ScoresSender& sender, int32_t waitMs);

// For another session of the same launch, once StopSending has returned; hooked up again by
// SendFromLaunch. A ranked session's first run goes with its ticket (Launch::ticket), kept in the
// outbox beside the replay until sent; later bests go without.
void ResetSender(ScoresSender& sender);
// When `choice` names a server and a player: hooks `launch` so that, while sending is on (from
// the choice, then `enabled`), the outbox in `saveFolder` is sent once the session begins and
// each new best is queued and sent as it is saved. False, hooking nothing, otherwise.
bool SendFromLaunch(ScoresSender& sender, const ScoresChoice& choice, const std::string& tokenFile,
                    const std::string& saveFolder, Launch& launch);

// --daily: today's seed for `difficulty` from the chosen server, within `timeoutMs`. False,
// having said why on stderr, when there is no server or no good answer: the game then plays
// as usual.
bool DailySeed(const ScoresChoice& choice, int32_t difficulty, uint32_t& seed,
               int32_t timeoutMs = kDailyTimeoutMs);
