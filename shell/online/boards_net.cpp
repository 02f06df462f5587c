#include "shell/online/boards_net.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/run_state.h"
#include "shell/online/scores.h"
#include "shell/online/scores_http.h"
#include "shell/online/scores_net.h"

namespace {

using Json = nlohmann::json;

static_assert(sizeof(OnlineAnswer{}.seeds) / sizeof(uint32_t) == kDifficulties);

constexpr int32_t kBoardTimeoutMs = 8000;

void Say(OnlineAnswer& answer, const char* why) {
  answer.ok = false;
  std::snprintf(answer.why, sizeof answer.why, "%s", why);
}

void Copy(char* out, size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

// The token kept for the server and name, or a new one kept before it is sent, as a first
// submission's is; "" when there is none to be had.
std::string TokenFor(const BoardsNet& net, const std::string& server, const std::string& name) {
  std::string why;
  return net.tokenFile.empty() ? "" : TokenToSend(net.tokenFile, server, name, why);
}

void ReadBoard(const OnlineAsk& request, const Json& json, OnlineAnswer& answer) {
  const auto entries = json.find("entries");
  if (entries == json.end() || !entries->is_array()) {
    Say(answer, "the server's board is not one the game reads");
    return;
  }
  // Places as the list gives them, counting only entries that hold together; the server lists
  // a hundred at most, and a longer list is not read on.
  int32_t listed = 0, read = 0;
  for (const Json& entry : *entries) {
    if (++read > 1000) break;
    int64_t score = 0;
    if (!entry.is_object() || !IntegerAt(entry, "score", 0, INT32_MAX, score)) continue;
    const auto name = entry.find("name");
    const bool named =
        name != entry.end() && name->is_string() && ValidScoresName(name->get<std::string>());
    ++listed;
    if (answer.count < kBoardTop) {
      BoardLine& line = answer.top[answer.count++];
      Copy(line.name, sizeof line.name, named ? name->get<std::string>() : "?");
      line.score = static_cast<int32_t>(score);
    }
    if (named && answer.place == 0 && name->get<std::string>() == request.name) {
      answer.place = listed;
      answer.placeScore = static_cast<int32_t>(score);
    }
  }
  answer.ok = true;
}

void ReadDaily(const Json& json, OnlineAnswer& answer) {
  const auto seeds = json.find("seeds");
  if (seeds == json.end() || !seeds->is_object()) {
    Say(answer, "the server gave no seeds for today");
    return;
  }
  for (int32_t d = 1; d <= kDifficulties; ++d) {
    int64_t seed = 0;
    if (!IntegerAt(*seeds, std::to_string(d).c_str(), 0, UINT32_MAX, seed)) {
      Say(answer, "the server gave no seeds for today");
      return;
    }
    answer.seeds[d - 1] = static_cast<uint32_t>(seed);
  }
  answer.ok = true;
}

void ReadTicket(const OnlineAsk& request, const Json& json, OnlineAnswer& answer) {
  const auto ticket = json.find("ticket");
  int64_t seed = 0, difficulty = 0;
  if (ticket == json.end() || !ticket->is_string() ||
      ticket->get<std::string>().size() != kTicketLength ||
      !ValidTicket(ticket->get<std::string>().c_str()) ||
      !IntegerAt(json, "seed", 0, UINT32_MAX, seed) ||
      !IntegerAt(json, "difficulty", 1, kDifficulties, difficulty) ||
      difficulty != request.difficulty) {
    Say(answer, "the server's ticket is not one the game reads");
    return;
  }
  Copy(answer.ticket, sizeof answer.ticket, ticket->get<std::string>());
  answer.seed = static_cast<uint32_t>(seed);
  answer.ok = true;
}

void Work(BoardsNet* net, OnlineAsk request) {
  OnlineAnswer answer{};
  answer.what = request.what;
  answer.board = request.board;
  answer.difficulty = request.difficulty;
  const std::string server = ServerBase(request.server);
  std::string url = server;
  std::string body;
  const std::string* post = nullptr;
  if (request.what == Ask::Board) {
    url += std::string("/api/v1/boards/") +
           (request.board == BoardKind::Daily ? "daily" : "ranked") + "/" +
           std::to_string(request.difficulty);
  } else if (request.what == Ask::Daily) {
    url += "/api/v1/daily";
  } else {
    const std::string token = TokenFor(*net, server, request.name);
    Json ask = {{"name", request.name}, {"difficulty", request.difficulty}};
    if (!token.empty()) ask["token"] = token;
    body = ask.dump();
    post = &body;
    url += "/api/v1/tickets";
  }
  const ServerAnswer got = AskServer(url, post, kBoardTimeoutMs, &net->abort);
  if (!got.reached) {
    Say(answer, ("could not reach the server: " + got.failure).c_str());
  } else {
    ReadBoardAnswer(request, got.status, got.body, answer);
  }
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
    Say(net->answer,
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

void ReadBoardAnswer(const OnlineAsk& request, long status, const std::string& body,
                     OnlineAnswer& answer) {
  if (status != 200) {
    ServerAnswer refused;
    refused.status = status;
    refused.body = body;
    Say(answer, ("the server said: " + ReasonOf(refused)).c_str());
    return;
  }
  const Json json = ParseObject(body);
  if (json.is_discarded()) {
    Say(answer, "the server's answer is not one the game reads");
    return;
  }
  switch (request.what) {
    case Ask::Board:
      ReadBoard(request, json, answer);
      return;
    case Ask::Daily:
      ReadDaily(json, answer);
      return;
    case Ask::Ticket:
      ReadTicket(request, json, answer);
      return;
    case Ask::None:
      break;
  }
  Say(answer, "nothing was asked");
}
