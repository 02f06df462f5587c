// What the HTTP handlers of mipo-scores share: what the service holds, answering a request from
// the store's outcomes, and reading a body.
#pragma once

#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/pool.h"
#include "server/rate_limit.h"
#include "server/service.h"
#include "server/store.h"

struct Service {
  ServerOptions options;
  std::unique_ptr<Store> store;
  std::unique_ptr<VerifierPool> pool;
  std::unique_ptr<RateLimit> rate;
  std::unique_ptr<ClaimLimit> claims;
  NameLimits limits;
};

void Answer(httplib::Response& res, int status, const nlohmann::json& body);
void Refuse(httplib::Response& res, int status, const std::string& line);
// Answers an outcome that is not a 200 one, and says so; `name` is the name sent.
bool Refused(httplib::Response& res, StoreOutcome outcome, const std::string& name = "");
// The body as a JSON object, or false having answered 400.
bool ReadObject(const httplib::Request& req, httplib::Response& res, nlohmann::json& body);
// A string member: "" when absent or null, none when it is something else.
std::optional<std::string> TextField(const nlohmann::json& body, const char* key);
// A name by the names' rule, or false having answered 400.
bool ReadName(const nlohmann::json& body, httplib::Response& res, std::string& name);

// A body's most, on every path.
inline constexpr size_t kMaxBody = 1 << 20;

// Every route, the log and the failures' answers, on `server`.
void AddRoutes(httplib::Server& server, Service& service);
// The log's line for a request; a 5xx says its cause.
void WriteLog(const std::string& address, const std::string& method, const std::string& path,
              int status, int64_t ms, const std::string& cause);

// POST /api/v1/tickets.
void AddTickets(httplib::Server& server, Service& service);
// The moderators' endpoints under /api/v1/admin/, and the audit.
void AddModeration(httplib::Server& server, Service& service);
// Cross-origin calls from the pages of --allow-origin only: true when `req` was a preflight,
// answered here; else the headers an allowed origin gets are set on `res`.
bool AnswerCors(const ServerOptions& options, const httplib::Request& req, httplib::Response& res);
