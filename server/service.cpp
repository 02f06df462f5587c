#include "server/service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "game/run_state.h"
#include "server/crypto.h"
#include "server/daily.h"
#include "server/exit_status.h"
#include "server/handlers.h"
#include "server/page.h"
#include "server/pool.h"
#include "server/ranking.h"
#include "server/rate_limit.h"
#include "server/store.h"
#include "server/verify.h"
#include "shell/online/scores.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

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
  json body = {{"id", done.id.empty() ? id : done.id},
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
  submission.id = Sha256Hex(result.canonical);  // kept in the game's own form
  submission.text = result.canonical;
  submission.play = result.play;
  submission.seed = result.replay.seed;
  submission.runs = result.runs;
  submission.daily = DailyOf(store.DailySecret(), submission.seed, submission.runs);
  submission.ticket = ticket;
  ChooseBoard(result, submission);
  const Submitted done = store.Submit(submission, service.limits, NowMicros());
  claim.Keep(!done.token.empty());
  Reply(res, id, name, done);
}

std::optional<int32_t> Difficulty(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kDifficulties) return std::nullopt;
  return text[0] - '0';
}

void GetBoard(Service& service, const httplib::Request& req, httplib::Response& res) {
  // "all", the one board every submission went on before tickets, is the free board now.
  const std::string kind = req.matches[1] == "all" ? kFreeBoard : std::string(req.matches[1]);
  const std::optional<int32_t> difficulty = Difficulty(req.matches[2]);
  if (!difficulty) {
    Refuse(res, 404, "difficulties are 1 to 4");
    return;
  }
  const bool daily = kind == "daily";
  const std::string today = Today();
  const BoardName board{kind, daily ? std::optional(today) : std::nullopt};
  std::vector<BoardEntry> entries;
  if (Refused(res, service.store->Board(*difficulty, board, entries))) return;
  json list = json::array();
  for (const BoardEntry& entry : entries) {
    list.push_back({{"place", entry.place},
                    {"name", entry.name},
                    {"score", entry.score},
                    {"date", UtcTime(entry.submitted)},
                    {"replay", "/api/v1/replays/" + entry.replay}});
  }
  json body = {{"board", kind}, {"difficulty", *difficulty}};
  if (daily) body["date"] = today;
  body["entries"] = list;
  Answer(res, 200, body);
}

void GetDaily(Service& service, httplib::Response& res) {
  const std::string today = Today();
  json seeds = json::object();
  for (int32_t d = 1; d <= kDifficulties; ++d) {
    seeds[std::to_string(d)] = DailySeed(service.store->DailySecret(), today, d);
  }
  Answer(res, 200, json{{"date", today}, {"seeds", seeds}});
}

void GetReplay(Service& service, const httplib::Request& req, httplib::Response& res) {
  std::string text;
  if (Refused(res, service.store->ReplayText(req.matches[1], text))) return;
  res.set_content(text, "text/plain; charset=utf-8");
}

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

thread_local Clock::time_point requestStart = Clock::time_point();
thread_local std::string failure;  // what went wrong in a request answered 500

}  // namespace

// One write per line, whole, beside the other threads; a path (decoded) could hold a line end
// or a terminal's escapes, so those are written as \xNN. A failure says its cause.
void WriteLog(const std::string& address, const std::string& method, const std::string& path,
              int status, int64_t ms, const std::string& cause) {
  std::string line = address + " " + method + " " + Printable(path) + " " + std::to_string(status) +
                     " " + std::to_string(ms) + " ms";
  if (status >= 500 && !cause.empty()) line += ": " + Printable(cause);
  line += "\n";
  std::fputs(line.c_str(), stderr);
}

namespace {

void Log(const httplib::Request& req, const httplib::Response& res) {
  const Clock::time_point now = Clock::now();
  const int64_t ms =
      requestStart == Clock::time_point()
          ? 0
          : std::chrono::duration_cast<std::chrono::milliseconds>(now - requestStart).count();
  requestStart = Clock::time_point();
  std::string cause = std::exchange(failure, std::string());
  if (res.status >= 500 && cause.empty()) {
    const json body = json::parse(res.body, nullptr, false);
    cause = body.is_object() && body.contains("error") && body["error"].is_string()
                ? body["error"].get<std::string>()
                : "no cause given";
  }
  WriteLog(req.remote_addr, req.method, req.path, res.status, ms, cause);
}

}  // namespace

void AddRoutes(httplib::Server& server, Service& service) {
  server.set_logger(Log);
  server.set_payload_max_length(kMaxBody);
  // What the answers say of keep-alive: the front keeps a connection for the header deadline
  // between requests, with no count.
  server.set_keep_alive_timeout(service.options.headerTimeout);
  server.set_keep_alive_max_count(100000);
  server.set_pre_routing_handler([&service](const httplib::Request& req, httplib::Response& res) {
    requestStart = Clock::now();
    return AnswerCors(service.options, req, res) ? httplib::Server::HandlerResponse::Handled
                                                 : httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr thrown) {
        failure = "an exception";
        try {
          std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
          failure = e.what();
        } catch (...) {
        }
        Refuse(res, 500, "the server failed on this request");
      });
  server.Post("/api/v1/runs", [&service](const httplib::Request& req, httplib::Response& res) {
    PostRun(service, req, res);
  });
  server.Get(R"(/api/v1/boards/(daily|all|ranked|free|tool|assisted)/([^/]+))",
             [&service](const httplib::Request& req, httplib::Response& res) {
               GetBoard(service, req, res);
             });
  server.Get(R"(/api/v1/replays/([0-9a-f]{64}))",
             [&service](const httplib::Request& req, httplib::Response& res) {
               GetReplay(service, req, res);
             });
  server.Get("/api/v1/daily", [&service](const httplib::Request&, httplib::Response& res) {
    GetDaily(service, res);
  });
  AddTickets(server, service);
  AddModeration(server, service);
  server.Get("/", [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(BoardsPage(*service.store, !service.options.site.empty()),
                    "text/html; charset=utf-8");
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      Refuse(res, res.status, res.status == 404 ? "not found" : "the request was refused");
    }
  });
}
