// POST /api/v1/runs: a session's replay, played to its end before its runs go on a board.
#include <algorithm>
#include <future>
#include <memory>

#include "server/crypto.h"
#include "server/daily.h"
#include "server/handlers.h"
#include "server/ranking.h"
#include "server/verify.h"

namespace {

using json = nlohmann::json;

json RunsJson(const std::vector<PlacedRun>& runs) {
  json out = json::array();
  for (const PlacedRun& run : runs) {
    out.push_back({{"run", run.run},
                   {"difficulty", run.difficulty},
                   {"score", run.score},
                   {"place", run.place ? json(*run.place) : json(nullptr)},
                   {"daily_place", run.dailyPlace ? json(*run.dailyPlace) : json(nullptr)}});
  }
  return out;
}

void Reply(httplib::Response& res, const std::string& id, const std::string& name,
           const Submitted& done) {
  if (Refused(res, done.outcome, name)) return;
  json body = {{"id", id},
               {"name", done.name},
               {"duplicate", done.outcome == StoreOutcome::Duplicate},
               {"board", done.board},
               {"ticket", done.ticket ? json(*done.ticket) : json(nullptr)},
               {"daily", done.daily ? json(*done.daily) : json(nullptr)},
               {"daily_counted", done.dailyCounted},
               {"runs", RunsJson(done.runs)}};
  if (!done.flag.empty()) body["flag"] = done.flag;
  if (!done.token.empty()) body["token"] = done.token;
  Answer(res, 200, body);
}

bool IsTicketId(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The board a verified session goes on, and why a flagged one is held.
void ChooseBoard(const Verification& result, Submission& submission) {
  const bool ranked = submission.ticket.has_value() || submission.daily.has_value();
  if (ToolMade(result.replay)) {
    submission.board = kToolBoard;
  } else if (Assisted(result.replay)) {
    // Slower frames are easier ones: never ranked with the game's speed, on a day's board
    // neither, but held to the pace its speeds give when it came as a ranked attempt.
    const std::string problem = ranked ? PaceProblem(result.replay) : "";
    if (!problem.empty()) submission.flag = kAssistedFlag + problem;
    submission.board = problem.empty() ? kAssistedBoard : kFlaggedBoard;
  } else if (!ranked) {
    submission.board = kFreeBoard;
  } else {
    submission.flag = PaceProblem(result.replay);
    submission.board = !submission.flag.empty() ? kFlaggedBoard
                       : submission.ticket      ? kRankedBoard
                                                : kFreeBoard;
  }
}

void PostRun(Service& service, const httplib::Request& req, httplib::Response& res) {
  json body;
  std::string name;
  if (!ReadObject(req, res, body) || !ReadName(body, res, name)) return;
  const std::optional<std::string> token = TextField(body, "token");
  const std::optional<std::string> replay = TextField(body, "replay");
  const std::optional<std::string> ticketSent = TextField(body, "ticket");
  if (!token || !replay || !ticketSent) {
    Refuse(res, 400, "\"token\", \"replay\" and \"ticket\" are strings");
    return;
  }
  if (replay->empty()) {
    Refuse(res, 400, "no replay");
    return;
  }
  std::optional<std::string> ticket;
  if (!ticketSent->empty()) {
    if (!IsTicketId(*ticketSent)) {
      Refuse(res, 400, "a ticket is 32 lower-case hex digits");
      return;
    }
    ticket = *ticketSent;
  }
  Store& store = *service.store;
  const std::string id = Sha256Hex(*replay);
  // Sent before: nothing to play, nothing to add.
  if (store.Known(id)) {
    Reply(res, id, name, store.Duplicate(id));
    return;
  }
  // Without a token the name is claimed: so many a day from one address.
  ClaimHold claim(*service.claims, req.remote_addr, token->empty(), NowMicros());
  if (claim.Refused()) {
    Refuse(res, 429, "too many names claimed from this address today");
    return;
  }
  // Checked again when kept; here it spares the verifiers a replay that cannot be kept.
  if (Refused(res, store.CheckSubmitter(name, *token, service.limits, NowMicros()), name)) return;
  auto promise = std::make_shared<std::promise<Verification>>();
  std::future<Verification> verified = promise->get_future();
  const double budget = service.options.budget;
  auto job = [promise, replay, budget] { promise->set_value(VerifyReplay(*replay, budget)); };
  if (!service.pool->TryRun(job)) {
    Refuse(res, 503, "the verifiers are busy: try again later");
    return;
  }
  const Verification result = verified.get();
  if (result.outcome == Outcome::Malformed) {
    Refuse(res, 400, result.line);
    return;
  }
  if (result.outcome == Outcome::Refused) {
    Refuse(res, 422, result.line);
    return;
  }
  Submission submission;
  submission.name = name;
  submission.token = *token;
  submission.id = id;
  submission.text = *replay;
  submission.seed = result.replay.seed;
  submission.runs = result.runs;
  submission.daily = DailyOf(store.DailySecret(), submission.seed, submission.runs);
  submission.ticket = ticket;
  ChooseBoard(result, submission);
  const Submitted done = store.Submit(submission, service.limits, NowMicros());
  claim.Keep(!done.token.empty());
  Reply(res, id, name, done);
}

}  // namespace

void AddRuns(httplib::Server& server, Service& service) {
  server.Post("/api/v1/runs", [&service](const httplib::Request& req, httplib::Response& res) {
    PostRun(service, req, res);
  });
}
