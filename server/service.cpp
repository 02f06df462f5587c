#include "server/service.h"

#include <httplib.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "game/run_state.h"
#include "server/crypto.h"
#include "server/pool.h"
#include "server/store.h"
#include "server/verify.h"
#include "shell/scores.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxBody = 1 << 20;

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string UtcDate(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&when, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

std::string UtcTime(int64_t micros) {
  const time_t when = static_cast<time_t>(micros / 1000000);
  tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // A refusal may quote bytes of the replay: whatever they are, the answer stays valid JSON.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& line) {
  Answer(res, status, json{{"error", line}});
}

// Submissions per address over the last minute.
class RateLimit {
 public:
  explicit RateLimit(int32_t perMinute) : perMinute_(perMinute) {}

  bool Allow(const std::string& address) {
    if (perMinute_ <= 0) return true;
    const Clock::time_point now = Clock::now();
    const Clock::time_point since = now - std::chrono::minutes(1);
    std::lock_guard<std::mutex> hold(lock_);
    // Now and then the addresses gone quiet are forgotten, so the map stays small.
    if (++calls_ % 1024 == 0) {
      for (auto it = seen_.begin(); it != seen_.end();) {
        it = it->second.empty() || it->second.back() < since ? seen_.erase(it) : std::next(it);
      }
    }
    std::deque<Clock::time_point>& times = seen_[address];
    while (!times.empty() && times.front() < since) times.pop_front();
    if (static_cast<int32_t>(times.size()) >= perMinute_) return false;
    times.push_back(now);
    return true;
  }

 private:
  int32_t perMinute_;
  std::mutex lock_;
  uint64_t calls_ = 0;
  std::map<std::string, std::deque<Clock::time_point>> seen_;
};

struct Service {
  ServerOptions options;
  std::unique_ptr<Store> store;
  std::unique_ptr<VerifierPool> pool;
  std::unique_ptr<RateLimit> rate;
};

uint32_t DailySeed(const Store& store, const std::string& date, int32_t difficulty) {
  return HmacWord(store.DailySecret(), "mipo daily " + date + " " + std::to_string(difficulty));
}

// The daily board a session counts for: its first run's difficulty with that day's seed, today
// or yesterday (a session may span midnight).
std::optional<std::string> DailyOf(const Store& store, uint32_t seed,
                                   const std::vector<ReplayRun>& runs) {
  if (runs.empty()) return std::nullopt;
  const int64_t now = NowMicros() / 1000000;
  for (const int64_t day : {now, now - 86400}) {
    const std::string date = UtcDate(day);
    if (DailySeed(store, date, runs[0].difficulty) == seed) return date;
  }
  return std::nullopt;
}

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

void Reply(httplib::Response& res, const std::string& id, const Submitted& done) {
  if (done.status != 200) {
    Refuse(res, done.status, done.error);
    return;
  }
  json body = {{"id", id},
               {"name", done.name},
               {"duplicate", done.duplicate},
               {"daily", done.daily ? json(*done.daily) : json(nullptr)},
               {"runs", RunsJson(done.runs)}};
  if (!done.token.empty()) body["token"] = done.token;
  Answer(res, 200, body);
}

void PostRun(Service& service, const httplib::Request& req, httplib::Response& res) {
  if (!service.rate->Allow(req.remote_addr)) {
    Refuse(res, 429, "too many submissions from this address: try again in a minute");
    return;
  }
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Refuse(res, 400, "the body is not a JSON object");
    return;
  }
  const auto text = [&body](const char* key) -> std::optional<std::string> {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const std::optional<std::string> name = text("name");
  const std::optional<std::string> token = text("token");
  const std::optional<std::string> replay = text("replay");
  if (!name || !ValidScoresName(*name)) {
    Refuse(res, 400,
           "a name is 1 to 16 letters, digits, spaces, '-' or '_', without a space at either end");
    return;
  }
  if (!token || !replay) {
    Refuse(res, 400, "\"token\" and \"replay\" are strings");
    return;
  }
  if (replay->empty()) {
    Refuse(res, 400, "no replay");
    return;
  }
  Store& store = *service.store;
  const std::string id = Sha256Hex(*replay);
  // Sent before: nothing to play, nothing to add.
  if (store.Known(id)) {
    Reply(res, id, store.Duplicate(id));
    return;
  }
  // Checked again when kept; here it spares the verifiers a replay that cannot be kept.
  if (const std::string problem = store.TokenProblem(*name, *token); !problem.empty()) {
    Refuse(res, 403, problem);
    return;
  }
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
  submission.name = *name;
  submission.token = *token;
  submission.id = id;
  submission.text = *replay;
  submission.seed = result.replay.seed;
  submission.runs = result.runs;
  submission.daily = DailyOf(store, submission.seed, submission.runs);
  Reply(res, id, store.Submit(submission, NowMicros()));
}

std::optional<int32_t> Difficulty(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kDifficulties) return std::nullopt;
  return text[0] - '0';
}

void GetBoard(Service& service, const httplib::Request& req, httplib::Response& res) {
  const std::string kind = req.matches[1];
  const std::optional<int32_t> difficulty = Difficulty(req.matches[2]);
  if (!difficulty) {
    Refuse(res, 404, "difficulties are 1 to 4");
    return;
  }
  const bool daily = kind == "daily";
  const std::string today = UtcDate(NowMicros() / 1000000);
  std::string error;
  const auto entries =
      service.store->Board(*difficulty, daily ? std::optional(today) : std::nullopt, error);
  if (!entries) {
    Refuse(res, 500, "the database is not answering");
    return;
  }
  json list = json::array();
  for (const BoardEntry& entry : *entries) {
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
  const std::string today = UtcDate(NowMicros() / 1000000);
  json seeds = json::object();
  for (int32_t d = 1; d <= kDifficulties; ++d) {
    seeds[std::to_string(d)] = DailySeed(*service.store, today, d);
  }
  Answer(res, 200, json{{"date", today}, {"seeds", seeds}});
}

void GetPage(Service& service, httplib::Response& res) {
  const std::string today = UtcDate(NowMicros() / 1000000);
  const char* names[] = {"Easy", "Normal", "Hard", "Impossible"};
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>mipo high scores</title></head><body>\n<h1>mipo high scores</h1>\n";
  for (const bool daily : {true, false}) {
    page += daily ? "<h2>Today (" + today + ")</h2>\n" : std::string("<h2>All time</h2>\n");
    for (int32_t d = 1; d <= kDifficulties; ++d) {
      std::string error;
      const auto entries =
          service.store->Board(d, daily ? std::optional(today) : std::nullopt, error);
      page += "<h3>" + std::string(names[d - 1]) + "</h3>\n<table>\n";
      if (!entries || entries->empty()) page += "<tr><td>no scores yet</td></tr>\n";
      for (const BoardEntry& entry : entries ? *entries : std::vector<BoardEntry>()) {
        const std::string replay = "/api/v1/replays/" + entry.replay;
        const std::string link = service.options.site.empty()
                                     ? "<a href=\"" + replay + "\" download>replay</a>"
                                     : "<a href=\"/play/?replay=" + replay + "\">watch</a>";
        page += "<tr><td>" + std::to_string(entry.place) + "</td><td>" + HtmlEscaped(entry.name) +
                "</td><td>" + std::to_string(entry.score) + "</td><td>" + UtcTime(entry.submitted) +
                "</td><td>" + link + "</td></tr>\n";
      }
      page += "</table>\n";
    }
  }
  page += "</body></html>\n";
  res.set_content(page, "text/html; charset=utf-8");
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
  service.store = Store::Open(options.db, error);
  if (!service.store) {
    std::fprintf(stderr, "mipo-scores: cannot open the database %s: %s\n", options.db.c_str(),
                 error.c_str());
    return 1;
  }
  const int32_t threads =
      options.threads > 0 ? options.threads
                          : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  service.pool = std::make_unique<VerifierPool>(threads, options.queue);
  service.rate = std::make_unique<RateLimit>(options.rate);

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
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    requestStart = Clock::now();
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
  server.Get(R"(/api/v1/boards/(daily|all)/([^/]+))",
             [&service](const httplib::Request& req, httplib::Response& res) {
               GetBoard(service, req, res);
             });
  server.Get(R"(/api/v1/replays/([0-9a-f]{64}))",
             [&service](const httplib::Request& req, httplib::Response& res) {
               const std::optional<std::string> text = service.store->ReplayText(req.matches[1]);
               if (!text) {
                 Refuse(res, 404, "no such replay");
                 return;
               }
               res.set_content(*text, "text/plain; charset=utf-8");
             });
  server.Get("/api/v1/daily", [&service](const httplib::Request&, httplib::Response& res) {
    GetDaily(service, res);
  });
  server.Get(
      "/", [&service](const httplib::Request&, httplib::Response& res) { GetPage(service, res); });
  if (!options.site.empty() && !server.set_mount_point("/play", options.site)) {
    std::fprintf(stderr, "mipo-scores: cannot serve %s: it is not a folder\n",
                 options.site.c_str());
    return 1;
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
    std::fprintf(stderr, "mipo-scores: cannot listen on %s:%d\n", options.host.c_str(),
                 options.port);
    return 1;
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
  std::fprintf(stderr, "mipo-scores: stopped\n");
  return served || signalled ? 0 : 1;
}
