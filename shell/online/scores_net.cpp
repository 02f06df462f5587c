/*
 * Sends queued runs from a thread of its own, so the game does not wait for the network.
 * SendFromLaunch fills in the sender and hooks it to the launch; OnBest then writes each best to
 * the outbox through QueueRun, which wakes SenderThread to go through the folder with SendOutbox.
 * The files are the queue itself, while `queued` only says that something new has come. `lock`
 * guards `queued`, `stopping` and `done`; `abort` and `enabled` are atomic and are read without
 * it. After StopSending, ResetSender must come before another start.
 */
#include "shell/online/scores_net.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/run_state.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "shell/online/boards.h"
#include "shell/online/outbox.h"
#include "shell/online/scores.h"
#include "shell/online/scores_http.h"
#include "shell/session/atomic_file.h"
#include "shell/session/key_script.h"
#include "shell/session/launch.h"
#include "shell/session/replay.h"

namespace {

using Json = nlohmann::json;

// The token the run goes with, kept before it is sent: an answer lost at quitting must not
// leave the name claimed with a token nobody has. False, having said why, when there is none.
bool TokenFor(ScoresSender& sender, std::string& token) {
  // Stands for the case of no token file; when TokenToSend fails it puts its own reason here.
  std::string why = "no settings folder to keep it in";
  if (!sender.tokenFile.empty()) {
    token = TokenToSend(sender.tokenFile, sender.server, sender.name, why);
    if (!token.empty()) return true;
  }
  Warn("cannot keep a token for %s in %s (%s): the run is kept, not sent", sender.name.c_str(),
       QuoteForMessage(sender.tokenFile, kShownReason).c_str(), why.c_str());
  return false;
}

void KeepServersToken(ScoresSender& sender, const std::string& token) {
  std::string why = "no settings folder to keep it in";
  if (!sender.tokenFile.empty() &&
      KeepToken(sender.tokenFile, sender.server, sender.name, token, why)) {
    return;
  }
  Warn("cannot keep the token for %s in %s (%s): later runs under that name will be refused",
       sender.name.c_str(), QuoteForMessage(sender.tokenFile, kShownReason).c_str(), why.c_str());
}

// A 200 answer: the runs as the server placed them. False when it is not the server's answer.
bool TakeAcceptance(ScoresSender& sender, const ServerAnswer& answer) {
  Acceptance acceptance;
  // Nothing is kept or reported until the answer has proved to be the server's.
  if (!ReadAcceptance(answer, acceptance)) return false;
  if (!acceptance.token.empty()) KeepServersToken(sender, acceptance.token);
  if (acceptance.badToken) {
    Warn("%s sent a token that is not 64 hexadecimal digits: it is not kept",
         sender.server.c_str());
  }
  Warn("%s", AcceptanceLine(sender.server, acceptance).c_str());
  return true;
}

void SenderThread(ScoresSender* sender) {
  RemoveStaleTemporaries(sender->outbox.c_str(), ".replay");
  std::unique_lock<std::mutex> hold(sender->lock);
  for (;;) {
    // Cleared under the lock before the folder is read: a run queued during the pass raises it
    // again, and the wait below then returns at once. Clearing it after the pass could lose that
    // run's wake. The first pass needs no wake and sends what was left in the outbox.
    sender->queued = 0;
    // Sending can take long, and QueueRun needs the lock meanwhile.
    hold.unlock();
    SendOutbox(*sender);
    hold.lock();
    sender->wake.wait(hold, [sender] { return sender->queued > 0 || sender->stopping; });
    // A stop alone does not end the thread while a new run is queued: it gets one more pass,
    // unless `abort` is set.
    if (sender->queued == 0 || sender->abort.load()) break;
  }
  // Set under the lock, as StopSending waits on it there.
  sender->done = true;
  sender->wake.notify_all();
}

void OnBegin(void* context) {
  auto* sender = static_cast<ScoresSender*>(context);
  if (sender->enabled) StartSending(*sender);
}

// From the replay writer; the thread starts here when sending was turned on during the session.
bool OnBest(void* context, const Launch& launch, const std::string& text, size_t runs) {
  auto* sender = static_cast<ScoresSender*>(context);
  if (!sender->enabled) return true;
  const std::string name = OutboxName(launch.fileName, runs);
  // Before the replay: the thread never sees a ticketed run without its ticket.
  if (!launch.ticket.empty() && runs == 1) {
    const std::string file = TicketFileOf(sender->outbox + "/" + name);
    // The ticket is written before QueueRun, which otherwise makes the folder. A ticket that
    // cannot be kept does not hold the run back.
    mkdir(sender->outbox.c_str(), 0755);
    if (!ReplaceFile(file.c_str(), launch.ticket.data(), launch.ticket.size())) {
      Warn("cannot keep the ticket in %s: the run goes to the free board",
           QuoteForMessage(sender->outbox, kShownReason).c_str());
    }
  }
  const bool queued = QueueRun(*sender, text, name);
  // After the queuing, so a new thread finds the run in its first pass. One already running has
  // been woken by QueueRun.
  StartSending(*sender);
  return queued;
}

}  // namespace

// A thread still joinable when destroyed would end the program. With no wait, a thread that is not
// done is told to abort, then joined.
ScoresSender::~ScoresSender() { StopSending(*this, 0); }

// Sends one file and counts how it went. Accepted and Refused remove it with its ticket; every
// Kept leaves both for a later pass.
Sent SendQueued(ScoresSender& sender, const std::string& file) {
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(file.c_str(), kMaxReplayBytes, bytes, error)) {
    Warn("cannot read %s: left where it is", QuoteForMessage(file, kShownReason).c_str());
    ++sender.kept;
    return Sent::Kept;
  }
  Json request = {{"name", sender.name}, {"replay", std::string(bytes.begin(), bytes.end())}};
  std::string token;
  if (!TokenFor(sender, token)) {
    ++sender.kept;
    return Sent::Kept;
  }
  request["token"] = token;
  if (const std::string ticket = TicketBeside(file); !ticket.empty()) request["ticket"] = ticket;
  // The replay is ASCII: anything else in the file is not a replay of ours, and the server says
  // so; replacing odd bytes keeps the request valid JSON all the same.
  const std::string body = request.dump(-1, ' ', false, Json::error_handler_t::replace);
  const ServerAnswer answer =
      AskServer(sender.server + "/api/v1/runs", &body, kSendTimeoutMs, &sender.abort);
  const char* server = sender.server.c_str();
  if (!answer.reached) {
    Warn("could not reach %s (%s): kept to send later", server, answer.failure.c_str());
    ++sender.kept;
    return Sent::Kept;
  }
  const long status = answer.status;
  if (TakeAcceptance(sender, answer)) {
    RemoveQueued(file);
    ++sender.accepted;
    return Sent::Accepted;
  }
  if (RefusedForGood(answer)) {
    Warn("%s refused your run: %s", server, ReasonOf(answer).c_str());
    RemoveQueued(file);
    ++sender.refused;
    return Sent::Refused;
  }
  // Reached only when ReadAcceptance did not take the 200; ReasonOf might have no more to say than
  // "status 200".
  if (status == 200) {
    Warn("%s gave an answer that is not a high-score server's: kept to send later", server);
  } else {
    Warn("%s answered %s: kept to send later", server, ReasonOf(answer).c_str());
  }
  ++sender.kept;
  return Sent::Kept;
}

void SendOutbox(ScoresSender& sender) {
  const std::vector<std::string> names = Waiting(sender.outbox);
  for (const std::string& name : names) {
    // Looked at before each run, so turning sending off takes effect between two runs.
    if (sender.abort.load() || !sender.enabled.load()) return;
    // A kept run ends the pass, and the newer ones wait behind it. A refused one does not block
    // them.
    if (SendQueued(sender, sender.outbox + "/" + name) == Sent::Kept) return;
  }
}

void StartSending(ScoresSender& sender) {
  // Still joinable after the thread's function has ended, until StopSending joins it, so there is
  // never a second thread.
  if (sender.thread.joinable()) return;
  sender.thread = std::thread(SenderThread, &sender);
}

bool QueueRun(ScoresSender& sender, const std::string& text, const std::string& name) {
  const bool made = mkdir(sender.outbox.c_str(), 0755) == 0 || errno == EEXIST;
  if (!made || !ReplaceFile((sender.outbox + "/" + name).c_str(), text.data(), text.size())) {
    Warn("cannot queue the run in %s (%s): it is not sent",
         QuoteForMessage(sender.outbox, kShownReason).c_str(), std::strerror(errno));
    return false;
  }
  const std::vector<std::string> names = Waiting(sender.outbox);
  // With 52 waiting, the oldest two (0 and 1) go and 50 stay. Adding on the left avoids a
  // subtraction that would wrap below zero for a short list.
  for (size_t i = 0; i + kMaxOutbox < names.size(); ++i)
    RemoveQueued(sender.outbox + "/" + names[i]);
  // The file is in place before the count goes up, so a woken thread finds it. Holding the lock
  // keeps the wake from falling between the thread's test and its wait.
  std::lock_guard<std::mutex> hold(sender.lock);
  ++sender.queued;
  sender.wake.notify_all();
  return true;
}

// Gives the thread `waitMs` to finish by itself, then sets `abort`, which AskServer looks at
// between its waits and SendOutbox between runs. The join still waits for the thread to notice.
void StopSending(ScoresSender& sender, int32_t waitMs) {
  if (!sender.thread.joinable()) return;
  {
    std::unique_lock<std::mutex> hold(sender.lock);
    sender.stopping = true;
    sender.wake.notify_all();
    if (!sender.wake.wait_for(hold, std::chrono::milliseconds(waitMs),
                              [&sender] { return sender.done; })) {
      sender.abort = true;
    }
  }
  // Outside the lock, which the thread needs to set `done` and leave.
  sender.thread.join();
}

// For use once the thread has been joined. With `stopping` left set, a new thread would leave
// after its first pass unless a run had been queued meanwhile.
void ResetSender(ScoresSender& sender) {
  std::lock_guard<std::mutex> hold(sender.lock);
  sender.stopping = false;
  sender.done = false;
  sender.abort = false;
  sender.queued = 0;
}

bool SendFromLaunch(ScoresSender& sender, const ScoresChoice& choice, const std::string& tokenFile,
                    const std::string& saveFolder, Launch& launch) {
  if (choice.server.empty() || choice.name.empty() || !launch.record) return false;
  // The hooks are set even when sending is off, and look at `enabled` on each call, so it can be
  // turned on during the session.
  sender.enabled = choice.send;
  sender.server = ServerBase(choice.server);
  sender.name = choice.name;
  sender.tokenFile = tokenFile;
  sender.outbox = saveFolder + "/" + kOutboxFolderName;
  // The launch keeps a bare pointer, so the sender must outlive its use of the hooks.
  launch.hookContext = &sender;
  launch.onBegin = OnBegin;
  launch.onBest = OnBest;
  return true;
}
