#include "shell/online/boards_read.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "game/run_state.h"
#include "shell/online/scores.h"
#include "shell/online/scores_http.h"

namespace {

using Json = nlohmann::json;

static_assert(sizeof(OnlineAnswer{}.seeds) / sizeof(uint32_t) == kDifficulties);

void Copy(char* out, size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

void ReadBoard(const OnlineAsk& request, const Json& json, OnlineAnswer& answer) {
  const auto entries = json.find("entries");
  if (entries == json.end() || !entries->is_array()) {
    SayNot(answer, "the server's board is not one the game reads");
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
    SayNot(answer, "the server gave no seeds for today");
    return;
  }
  for (int32_t d = 1; d <= kDifficulties; ++d) {
    int64_t seed = 0;
    if (!IntegerAt(*seeds, std::to_string(d).c_str(), 0, UINT32_MAX, seed)) {
      SayNot(answer, "the server gave no seeds for today");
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
    SayNot(answer, "the server's ticket is not one the game reads");
    return;
  }
  Copy(answer.ticket, sizeof answer.ticket, ticket->get<std::string>());
  answer.seed = static_cast<uint32_t>(seed);
  answer.ok = true;
}

}  // namespace

void SayNot(OnlineAnswer& answer, const char* why) {
  answer.ok = false;
  std::snprintf(answer.why, sizeof answer.why, "%s", why);
}

BoardCall BoardRequest(const OnlineAsk& request, const std::string& token) {
  BoardCall call;
  call.url = ServerBase(request.server);
  if (request.what == Ask::Board) {
    call.url += std::string("/api/v1/boards/") +
                (request.board == BoardKind::Daily ? "daily" : "ranked") + "/" +
                std::to_string(request.difficulty);
  } else if (request.what == Ask::Daily) {
    call.url += "/api/v1/daily";
  } else {
    Json ask = {{"name", request.name}, {"difficulty", request.difficulty}};
    if (!token.empty()) ask["token"] = token;
    call.body = ask.dump();
    call.post = true;
    call.url += "/api/v1/tickets";
  }
  return call;
}

void AnswerOf(const OnlineAsk& request, const ServerAnswer& got, OnlineAnswer& answer) {
  answer = OnlineAnswer{};
  answer.what = request.what;
  answer.board = request.board;
  answer.difficulty = request.difficulty;
  if (!got.reached) {
    SayNot(answer, ("could not reach the server: " + got.failure).c_str());
  } else if (got.tooBig) {
    SayNot(answer, "the server's answer is not one the game reads");
  } else {
    ReadBoardAnswer(request, got.status, got.body, answer);
  }
}

void ReadBoardAnswer(const OnlineAsk& request, long status, const std::string& body,
                     OnlineAnswer& answer) {
  if (status != 200) {
    ServerAnswer refused;
    refused.status = status;
    refused.body = body;
    SayNot(answer, ("the server said: " + ReasonOf(refused)).c_str());
    return;
  }
  const Json json = ParseObject(body);
  if (json.is_discarded()) {
    SayNot(answer, "the server's answer is not one the game reads");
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
  SayNot(answer, "nothing was asked");
}
