#include "shell/online/boards_poll.h"

#include <algorithm>
#include <vector>

#include "shell/online/boards_read.h"
#include "shell/online/scores.h"
#include "shell/online/scores_net.h"

namespace {

constexpr int32_t kBoardTimeoutMs = 8000;

void Begin(BoardsPoll& poll) {
  const BoardCall call = BoardRequest(poll.asked, poll.token);
  poll.call = BeginCall(call.url, call.post ? &call.body : nullptr, kBoardTimeoutMs);
}

// The token kept for the server and name; a first claim makes one and keeps it before it goes.
// False when the storage has to be waited for first.
bool FindOrMake(BoardsPoll& poll) {
  const std::string server = ServerBase(poll.asked.server);
  poll.token = poll.tokenFile.empty()
                   ? std::string()
                   : FindToken(ReadTokenFile(poll.tokenFile), server, poll.asked.name);
  if (!poll.token.empty() || poll.tokenFile.empty()) return true;
  std::string why;
  poll.token = TokenToSend(poll.tokenFile, server, poll.asked.name, why);
  // With none to be had it is asked without one: the server refuses a claimed name, and says so.
  if (poll.token.empty() || !poll.keep || !poll.kept) return true;
  poll.keepingNumber = poll.keep();
  poll.keeping = true;
  return false;
}

bool Take(void* context, OnlineAnswer& answer);

bool AskPoll(void* context, const OnlineAsk& request) {
  auto& poll = *static_cast<BoardsPoll*>(context);
  // A request of a screen since closed goes on unlooked at: its answer, once come, is nobody's.
  OnlineAnswer stale;
  if (poll.busy && !Take(context, stale)) return false;
  poll.busy = true;
  poll.asked = request;
  poll.token.clear();
  if (!ValidScoresServer(request.server) ||
      (request.what == Ask::Ticket && !ValidScoresName(request.name))) {
    return true;  // answered at the first look
  }
  if (request.what != Ask::Ticket || FindOrMake(poll)) Begin(poll);
  return true;
}

bool Take(void* context, OnlineAnswer& answer) {
  auto& poll = *static_cast<BoardsPoll*>(context);
  if (!poll.busy) return false;
  const OnlineAsk& request = poll.asked;
  if (poll.keeping) {
    const Kept kept = poll.kept(poll.keepingNumber);
    if (kept == Kept::Waiting) return false;
    poll.keeping = false;
    if (kept == Kept::Lost) {
      // The claim would leave the name with a token this browser may forget: it is never sent,
      // and the next claim makes a new one.
      std::string why;
      ForgetToken(poll.tokenFile, request.server, request.name, why);
      answer = OnlineAnswer{};
      answer.what = request.what;
      SayNot(answer, "this browser cannot keep the name's token: not claimed");
      poll.busy = false;
      return true;
    }
    Begin(poll);
  }
  if (!poll.call) {
    answer = OnlineAnswer{};
    answer.what = request.what;
    SayNot(answer,
           request.what == Ask::Ticket ? "a ticket needs a server and a name" : "no server is set");
    poll.busy = false;
    return true;
  }
  ServerAnswer got;
  if (!PollCall(poll.call, got)) return false;
  poll.call = nullptr;
  AnswerOf(request, got, answer);
  poll.busy = false;
  return true;
}

}  // namespace

BoardsPoll::~BoardsPoll() {
  if (call) DropCall(call);
}

OnlineLink LinkOf(BoardsPoll& poll) { return OnlineLink{&poll, AskPoll, Take}; }
