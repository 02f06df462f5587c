#include "server/service.h"

#include <httplib.h>
#include <signal.h>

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

constexpr size_t kMaxBody = 1 << 20;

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
  if (!service.rate->Allow(req.remote_addr)) {
    Refuse(res, 429, "too many submissions from this address: try again in a minute");
    return;
  }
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
  Reply(res, id, name, store.Submit(submission, service.limits, NowMicros()));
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

void Log(const httplib::Request& req, const httplib::Response& res) {
  const Clock::time_point now = Clock::now();
  const int64_t ms =
      requestStart == Clock::time_point()
          ? 0
          : std::chrono::duration_cast<std::chrono::milliseconds>(now - requestStart).count();
  requestStart = Clock::time_point();
  // One write per line, whole, beside the other threads; a path (decoded) could hold a line
  // end or a terminal's escapes, so those are written as \xNN.
  std::string line = req.remote_addr + " " + req.method + " " + Printable(req.path) + " " +
                     std::to_string(res.status) + " " + std::to_string(ms) + " ms\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

int RunServer(const ServerOptions& options) {
  // The signals are taken by one thread that stops the server: every other thread, started
  // after this, leaves them alone.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Service service;
  service.options = options;
  std::string error;
  service.store = Store::Open(
      options.db,
      DatabaseOptions{options.dbConnectTimeout, options.dbTimeout, options.dailySecretFile}, error);
  if (!service.store) {
    return Fail(kScoresCannotServe, "cannot open the database %s: %s", options.db.c_str(),
                error.c_str());
  }
  const int32_t threads =
      options.threads > 0 ? options.threads
                          : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  service.pool = std::make_unique<VerifierPool>(threads, options.queue);
  service.rate = std::make_unique<RateLimit>(options.rate);
  service.limits = NameLimits{options.nameRuns, options.nameTickets};
  if (const char* moved = MovedClock()) {
    Warn("the clock is moved by %s: for tests only", moved);
  }

  httplib::Server server;
  // Connections wait for the verifiers on these threads: enough for every verifier and every
  // queued job, and some for the boards and the slow.
  const size_t connections = static_cast<size_t>(std::max(16, threads + options.queue + 8));
  server.new_task_queue = [connections] { return new httplib::ThreadPool(connections); };
  server.set_payload_max_length(kMaxBody);
  server.set_read_timeout(options.timeout, 0);
  server.set_write_timeout(options.timeout, 0);
  server.set_keep_alive_timeout(options.timeout);
  server.set_logger(Log);
  server.set_pre_routing_handler([&service](const httplib::Request& req, httplib::Response& res) {
    requestStart = Clock::now();
    if (AnswerCors(service.options, req, res)) return httplib::Server::HandlerResponse::Handled;
    if (req.method != "POST" && req.method != "PUT")
      return httplib::Server::HandlerResponse::Unhandled;
    // Answered before the body is read: a huge body is never taken in.
    if (!req.has_header("Content-Length")) {
      res.set_header("Connection", "close");
      Refuse(res, 411, "a body needs its Content-Length");
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty() ||
        !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      res.set_header("Connection", "close");
      Refuse(res, 400, "a Content-Length is a number");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (length.size() > 9 || std::stoull(length) > kMaxBody) {
      res.set_header("Connection", "close");
      Refuse(res, 413, "a body is at most 1 MB");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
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
  if (!options.site.empty() && !server.set_mount_point("/play", options.site)) {
    return Fail(kScoresCannotServe, "cannot serve %s: it is not a folder", options.site.c_str());
  }
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      Refuse(res, res.status, res.status == 404 ? "not found" : "the request was refused");
    }
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host.c_str());
  } else if (!server.bind_to_port(options.host.c_str(), port)) {
    port = -1;
  }
  if (port < 0) {
    return Fail(kScoresCannotServe, "cannot listen on %s:%d", options.host.c_str(),
                static_cast<int>(options.port));
  }
  std::printf("listening on http://%s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);

  std::atomic<bool> signalled{false};
  std::atomic<bool> ended{false};
  std::thread stopper([&server, &signalled, &ended, stops] {
    int taken = 0;
    sigwait(&stops, &taken);
    signalled = true;
    // A stop before the server has begun to listen would be lost: it waits for that first.
    while (!server.is_running() && !ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.stop();
  });
  const bool served = server.listen_after_bind();
  ended = true;
  // The server failed on its own: the stopper is told to go.
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  service.pool.reset();  // every verification taken has been answered by now
  Warn("stopped");
  return served || signalled ? kScoresOk : kScoresCannotServe;
}
