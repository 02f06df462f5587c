// mipo-scores: the high-score server. Every claimed score is a replay, played to its end here
// before it counts.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/regular_file.h"
#include "server/crypto.h"
#include "server/exit_status.h"
#include "server/service.h"
#include "server/verify.h"
#include "shell/session/integer.h"
#include "shell/session/replay.h"

namespace {

constexpr const char* kUsage =
    "usage: mipo-scores [OPTION...]\n"
    "       mipo-scores verify FILE\n"
    "Keeps the high-score boards of mipo: every submission is a replay, played to its end\n"
    "before its scores count.\n"
    "  --db PATH_OR_URL     a SQLite file (default scores.sqlite) or postgresql://...\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --threads N          verifying threads (default: one per core)\n"
    "  --queue N            replays that may wait for a verifier (default 64); more get 503\n"
    "  --rate N             POSTs a minute from one address (default 30; 0: no limit)\n"
    "  --budget SECONDS     CPU time to verify one replay (default 10)\n"
    "  --timeout SECONDS    for a request's body, and for an answer to be taken (default 10)\n"
    "  --header-timeout SECONDS  for a request's header block, however it trickles (default 5)\n"
    "  --connections N      connections open at once (default 1000)\n"
    "  --per-address N      connections open at once from one address or IPv6 /64 (default 32)\n"
    "  --http-threads N     threads answering requests (default: verifiers + queue + 8)\n"
    "  --claims N           names claimed a day from one address (default 20; 0: no limit)\n"
    "  --site DIR           also serve the browser build's folder under /play/\n"
    "  --ticket-hours N     how long a ranked session's ticket holds (default 2)\n"
    "  --name-runs N        submissions an hour under one name (default 20; 0: no limit)\n"
    "  --name-tickets N     tickets an hour for one name (default 30; 0: no limit)\n"
    "  --allow-origin URL   a site whose pages may call the API (CORS); may be repeated\n"
    "  --admin-token TOKEN  the moderators' token (at least 16 characters; better in --config)\n"
    "  --db-timeout SECONDS the database's time for one statement (default 10)\n"
    "  --db-connect-timeout SECONDS  to connect to PostgreSQL (default 5)\n"
    "  --daily-secret-file FILE  keeps the daily seeds' secret (default: beside a SQLite file)\n"
    "  --config FILE        read options from FILE, \"name = value\" lines ('#' comments)\n"
    "  --help, --version\n"
    "verify FILE checks one replay offline and prints its runs. Exit status: 0 genuine,\n"
    "1 refused (the reason on standard error), 2 unreadable or malformed.\n"
    "The server exits 0 once stopped by SIGTERM or SIGINT, 1 when it cannot start or serve,\n"
    "2 for bad options.\n";

bool Set(ServerOptions& options, const std::string& name, const std::string& value,
         std::string& problem);

bool ReadConfig(ServerOptions& options, const std::string& file, std::string& problem) {
  std::ifstream in(file);
  if (!in) {
    problem = "cannot read the config file " + file;
    return false;
  }
  std::string line;
  int32_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problem = file + ":" + std::to_string(number) + ": not \"name = value\"";
      return false;
    }
    auto trim = [](std::string text) {
      const size_t start = text.find_first_not_of(" \t\r");
      const size_t end = text.find_last_not_of(" \t\r");
      return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
    };
    const std::string name = trim(line.substr(0, equals));
    if (name == "config" || !Set(options, "--" + name, trim(line.substr(equals + 1)), problem)) {
      if (name == "config") problem = "no config inside a config";
      problem = file + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
  }
  return true;
}

bool Set(ServerOptions& options, const std::string& name, const std::string& value,
         std::string& problem) {
  int64_t number = 0;
  if (name == "--db") {
    if (value.empty()) problem = "--db needs a file or a URL";
    options.db = value;
  } else if (name == "--listen") {
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 ||
        !ParseInteger(value.substr(colon + 1), 0, 65535, number)) {
      problem = "--listen needs ADDR:PORT";
    } else {
      options.host = value.substr(0, colon);
      options.port = static_cast<int32_t>(number);
    }
  } else if (int32_t* whole = name == "--threads"          ? &options.threads
                              : name == "--queue"          ? &options.queue
                              : name == "--rate"           ? &options.rate
                              : name == "--timeout"        ? &options.timeout
                              : name == "--header-timeout" ? &options.headerTimeout
                              : name == "--connections"    ? &options.connections
                              : name == "--per-address"    ? &options.perAddress
                              : name == "--http-threads"   ? &options.httpThreads
                              : name == "--claims"         ? &options.claims
                                                           : nullptr) {
    const int64_t least = name == "--rate" || name == "--claims" ? 0 : 1;
    if (!ParseInteger(value, least, 100000, number)) {
      problem = name + " needs a whole number of at least " + std::to_string(least);
    } else {
      *whole = static_cast<int32_t>(number);
    }
  } else if (name == "--budget") {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
      problem = "--budget needs a number of seconds";
    } else {
      options.budget = seconds;
    }
  } else if (name == "--ticket-hours" || name == "--name-runs" || name == "--name-tickets") {
    const int64_t least = name == "--ticket-hours" ? 1 : 0;
    const int64_t most = name == "--ticket-hours" ? 24 * 7 : 100000;
    if (!ParseInteger(value, least, most, number)) {
      problem = name + " needs a whole number from " + std::to_string(least) + " to " +
                std::to_string(most);
    } else {
      (name == "--ticket-hours" ? options.ticketHours
       : name == "--name-runs"  ? options.nameRuns
                                : options.nameTickets) = static_cast<int32_t>(number);
    }
  } else if (name == "--allow-origin") {
    // As a browser sends it: scheme, host and port, no path.
    const size_t scheme = value.find("://");
    if (scheme == std::string::npos || scheme == 0 ||
        value.find('/', scheme + 3) != std::string::npos || value.size() == scheme + 3) {
      problem = "--allow-origin needs an origin such as https://games.example.org";
    } else {
      options.allowOrigins.push_back(value);
    }
  } else if (name == "--admin-token") {
    // Kept only as its hash, compared in constant time.
    if (value.size() < 16) {
      problem = "--admin-token needs at least 16 characters";
    } else {
      options.adminTokenHash = Sha256Hex(value);
    }
  } else if (name == "--db-timeout" || name == "--db-connect-timeout") {
    if (!ParseInteger(value, 1, 3600, number)) {
      problem = name + " needs a whole number of seconds from 1 to 3600";
    } else {
      (name == "--db-timeout" ? options.dbTimeout : options.dbConnectTimeout) =
          static_cast<int32_t>(number);
    }
  } else if (name == "--daily-secret-file") {
    if (value.empty()) problem = "--daily-secret-file needs a file";
    options.dailySecretFile = value;
  } else if (name == "--site") {
    if (value.empty()) problem = "--site needs a folder";
    options.site = value;
  } else if (name == "--config") {
    return ReadConfig(options, value, problem);
  } else {
    problem = "unknown option '" + name + "'";
  }
  return problem.empty();
}

int Verify(const char* file) {
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(file, kMaxReplayBytes, bytes, error)) {
    return Fail(kScoresBadInput, "cannot read %s (%s)", file,
                error != 0 ? std::strerror(error) : "not a regular file of at most 16 MB");
  }
  const std::string text(bytes.begin(), bytes.end());
  const Verification result = VerifyReplay(text, 3600);
  if (result.outcome != Outcome::Genuine) {
    return Fail(result.outcome == Outcome::Refused ? kScoresRefused : kScoresBadInput, "%s: %s",
                file, result.line.c_str());
  }
  std::fputs(DescribeRuns(result.runs).c_str(), stdout);
  return kScoresOk;
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramName("mipo-scores");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "verify") {
    if (args.size() != 2) return Fail(kScoresBadInput, "usage: mipo-scores verify FILE");
    return Verify(args[1].c_str());
  }
  ServerOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      return kScoresOk;
    }
    if (name == "--version") {
      std::printf("mipo-scores %s\n", MIPO_VERSION);
      return kScoresOk;
    }
    const size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.erase(equals);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Fail(kScoresBadInput,
                  "option %s needs a value (mipo-scores --help tells how to use it)", name.c_str());
    }
    std::string problem;
    if (!Set(options, name, value, problem)) {
      return Fail(kScoresBadInput, "%s (mipo-scores --help tells how to use it)", problem.c_str());
    }
  }
  return RunServer(options);
}
