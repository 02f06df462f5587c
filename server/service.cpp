#include "server/service.h"

#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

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
#include "server/front.h"
#include "server/handlers.h"
#include "server/http_app.h"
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

void AddRoutes(HttpApp& server, Service& service) {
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
  AddRuns(server, service);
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

// Every POST counts against its address's rate, before a byte of its body is read.
int Gate(Service& service, const Head& head, const std::string& address, std::string& line) {
  if (head.method != "POST" || service.rate->Allow(address)) return 0;
  line = head.path == "/api/v1/runs"
             ? "too many submissions from this address: try again in a minute"
             : "too many requests from this address: try again in a minute";
  return 429;
}

std::string Answered(HttpApp& app, const FrontRequest& request, bool& close) {
  try {
    return app.Serve(request, close);
  } catch (const std::exception& e) {
    WriteLog(request.address, "-", "-", 500, 0, e.what());
  } catch (...) {
    WriteLog(request.address, "-", "-", 500, 0, "an exception");
  }
  close = true;
  return FrontAnswer(500, "the server failed on this request");
}

// As many connections as the descriptors allow, beside the database's and the files'.
int32_t ConnectionCap(int32_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  const int64_t room = static_cast<int64_t>(limit.rlim_cur) - 128;
  if (room >= wanted) return wanted;
  Warn("only %lld connections at once: the descriptors allow no more",
       static_cast<long long>(std::max<int64_t>(room, 16)));
  return static_cast<int32_t>(std::max<int64_t>(room, 16));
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
  service.store = Store::Open(options.db, error);
  if (!service.store) {
    return Fail(kScoresCannotServe, "cannot open the database %s: %s", options.db.c_str(),
                error.c_str());
  }
  const int32_t threads =
      options.threads > 0 ? options.threads
                          : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  service.pool = std::make_unique<VerifierPool>(threads, options.queue);
  service.rate = std::make_unique<RateLimit>(options.rate);
  service.claims = std::make_unique<ClaimLimit>(options.claims);
  service.limits = NameLimits{options.nameRuns, options.nameTickets};
  if (const char* moved = MovedClock()) {
    Warn("the clock is moved by %s: for tests only", moved);
  }

  HttpApp app;
  AddRoutes(app, service);
  if (!options.site.empty() && !app.set_mount_point("/play", options.site)) {
    return Fail(kScoresCannotServe, "cannot serve %s: it is not a folder", options.site.c_str());
  }
  FrontOptions front;
  front.host = options.host;
  front.port = options.port;
  front.headSeconds = options.headerTimeout;
  front.bodySeconds = options.timeout;
  front.connections = ConnectionCap(options.connections);
  front.perAddress = options.perAddress;
  // Requests wait for the verifiers on these threads: enough for every verifier and every
  // queued job, and some for the boards; as many again may wait for one, and more get 503.
  front.threads =
      options.httpThreads > 0 ? options.httpThreads : std::max(16, threads + options.queue + 8);
  front.queue = front.threads;
  front.maxBody = kMaxBody;
  Front server(
      front,
      [&app](const FrontRequest& request, bool& close) { return Answered(app, request, close); },
      [&service](const Head& head, const std::string& address, std::string& line) {
        return Gate(service, head, address, line);
      },
      [](const std::string& address, const Head& head, int status, const std::string& line) {
        WriteLog(address, head.method.empty() ? "-" : head.method,
                 head.path.empty() ? "-" : head.path, status, 0, line);
      });
  const int32_t port = server.Listen(error);
  if (port < 0) {
    return Fail(kScoresCannotServe, "cannot listen on %s:%d: %s", options.host.c_str(),
                static_cast<int>(options.port), error.c_str());
  }
  std::printf("listening on http://%s:%d\n", options.host.c_str(), static_cast<int>(port));
  std::fflush(stdout);

  std::atomic<bool> signalled{false};
  std::thread stopper([&server, &signalled, stops] {
    int taken = 0;
    sigwait(&stops, &taken);
    signalled = true;
    server.Stop();
  });
  const bool served = server.Run();
  // The server failed on its own: the stopper is told to go.
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  service.pool.reset();  // every verification taken has been answered by now
  Warn("stopped");
  return served || signalled ? kScoresOk : kScoresCannotServe;
}
