// The HTTP side of mipo-scores: the API, the boards' page, the limits, and a clean stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ServerOptions {
  std::string db = "scores.sqlite";
  std::string host = "127.0.0.1";
  int32_t port = 8080;
  int32_t threads = 0;  // 0: one per core
  int32_t queue = 64;
  int32_t rate = 30;                      // POSTs a minute from one address; 0: no limit
  double budget = 10;                     // CPU seconds to verify one replay
  int32_t timeout = 10;                   // seconds for a body, and for writing an answer
  int32_t headerTimeout = 5;              // seconds for a request's header block, in all
  int32_t connections = 1000;             // open at once
  int32_t perAddress = 32;                // open at once from one address (an IPv6 /64)
  int32_t httpThreads = 0;                // 0: enough for the verifiers and some over
  int32_t claims = 20;                    // names claimed a day from one address; 0: no limit
  std::string site;                       // the browser build, served under /play/
  int32_t ticketHours = 2;                // how long a ticket holds
  int32_t nameRuns = 20;                  // submissions an hour under one name; 0: no limit
  int32_t nameTickets = 30;               // tickets an hour for one name; 0: no limit
  std::string adminTokenHash;             // SHA-256 of the moderators' token; empty: no moderation
  std::vector<std::string> allowOrigins;  // the pages of other sites that may call the API
  int32_t dbConnectTimeout = 5;           // seconds to connect to PostgreSQL
  int32_t dbTimeout = 10;                 // seconds the database may take over one statement
  std::string dailySecretFile;            // "": beside a SQLite file, in PostgreSQL alone
};

// Serves until SIGTERM or SIGINT, then finishes the requests in hand. Returns the exit status.
int RunServer(const ServerOptions& options);
