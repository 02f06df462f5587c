// Running the server: the front, httplib's routes behind it, the limits and the clean stop.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "server/daily.h"
#include "server/exit_status.h"
#include "server/front.h"
#include "server/handlers.h"
#include "server/http_app.h"
#include "server/pool.h"
#include "server/rate_limit.h"
#include "server/service.h"
#include "server/store.h"

namespace {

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
