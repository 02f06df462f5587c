#include "shell/online/boards_net.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/run_state.h"
#include "shell/online/boards_read.h"
#include "shell/online/scores.h"
#include "shell/online/scores_http.h"
#include "shell/online/scores_net.h"

namespace {

constexpr int32_t kBoardTimeoutMs = 8000;

// The token kept for the server and name, or a new one kept before it is sent, as a first
// submission's is; "" when there is none to be had.
std::string TokenFor(const BoardsNet& net, const std::string& server, const std::string& name) {
  std::string why;
  return net.tokenFile.empty() ? "" : TokenToSend(net.tokenFile, server, name, why);
}

void Work(BoardsNet* net, OnlineAsk request) {
  const std::string token =
      request.what == Ask::Ticket ? TokenFor(*net, ServerBase(request.server), request.name) : "";
  const BoardCall call = BoardRequest(request, token);
  const ServerAnswer got =
      AskServer(call.url, call.post ? &call.body : nullptr, kBoardTimeoutMs, &net->abort);
  OnlineAnswer answer{};
  AnswerOf(request, got, answer);
  std::lock_guard<std::mutex> hold(net->lock);
  net->answer = answer;
  net->answered = true;
  net->busy = false;
}

bool AskNet(void* context, const OnlineAsk& request) {
  auto* net = static_cast<BoardsNet*>(context);
  {
    std::lock_guard<std::mutex> hold(net->lock);
    if (net->busy) return false;
    net->busy = true;
    net->answered = false;
  }
  if (!ValidScoresServer(request.server) ||
      (request.what == Ask::Ticket && !ValidScoresName(request.name))) {
    std::lock_guard<std::mutex> hold(net->lock);
    net->answer = OnlineAnswer{};
    net->answer.what = request.what;
    SayNot(net->answer,
           request.what == Ask::Ticket ? "a ticket needs a server and a name" : "no server is set");
    net->answered = true;
    net->busy = false;
    return true;
  }
  // The last thread has finished its work: it let go of `busy` last.
  if (net->thread.joinable()) net->thread.join();
  net->thread = std::thread(Work, net, request);
  return true;
}

bool TakeNet(void* context, OnlineAnswer& answer) {
  auto* net = static_cast<BoardsNet*>(context);
  std::lock_guard<std::mutex> hold(net->lock);
  if (!net->answered) return false;
  answer = net->answer;
  net->answered = false;
  return true;
}

}  // namespace

BoardsNet::~BoardsNet() { StopBoards(*this); }

OnlineLink LinkOf(BoardsNet& net) { return OnlineLink{&net, AskNet, TakeNet}; }

void StopBoards(BoardsNet& net) {
  net.abort = true;
  if (net.thread.joinable()) net.thread.join();
  net.abort = false;
}
