/*
 * Gives the HTTP handlers their common answers and body checks. A body goes through ReadObject,
 * its fields through TextField or ReadName, and a store outcome through Refused, which looks it up
 * in one table. ReadObject, ReadName and Refused write the error into res themselves, so a caller
 * told of a failure has only to return. Their results point opposite ways: false from the two
 * readers means an error was answered, while from Refused it is true that means so.
 */
#include "server/handlers.h"

#include <algorithm>

#include "shell/online/scores.h"

namespace {

using json = nlohmann::json;

// How each of the store's outcomes is answered; "{name}" in a line is the name sent.
struct OutcomeAnswer {
  StoreOutcome outcome;
  int status;
  const char* line;  // the error's, when the status is not 200
};

// Status 200 marks an outcome as a success for Refused. The last row doubles as the fallback in
// AnswerOf, so new rows go above it.
constexpr OutcomeAnswer kOutcomeAnswers[] = {
    {StoreOutcome::Ok, 200, ""},
    {StoreOutcome::Stored, 200, ""},
    {StoreOutcome::Duplicate, 200, ""},
    {StoreOutcome::NameTaken, 403, "the name {name} is taken: send its token"},
    {StoreOutcome::WrongToken, 403, "the name {name} is taken: send its token"},
    {StoreOutcome::NameLookAlike, 403, "the name {name} reads as one taken: choose another"},
    {StoreOutcome::NotFound, 404, "no such replay"},
    {StoreOutcome::NoSuchName, 404, "no such name"},
    {StoreOutcome::NameStopped, 403, "the name {name} is stopped by the moderators"},
    {StoreOutcome::TooManyRuns, 429, "too many submissions under {name} this hour"},
    {StoreOutcome::TooManyTickets, 429, "too many tickets for {name} this hour"},
    {StoreOutcome::NoSuchTicket, 422, "no such ticket"},
    {StoreOutcome::TicketOfAnother, 403, "the ticket was given to another name"},
    {StoreOutcome::TicketUsed, 409, "the ticket has been used"},
    {StoreOutcome::TicketExpired, 410, "the ticket has expired"},
    {StoreOutcome::TicketMismatch, 422,
     "the session's first run is not on the ticket's seed and difficulty"},
    {StoreOutcome::NoRandomBytes, 500, "no random bytes for a token"},
    {StoreOutcome::DatabaseLost, 503,
     "the database file was deleted or replaced: nothing is taken until the server is restarted"},
    {StoreOutcome::DatabaseDown, 500, "the database is not answering"},
};

const OutcomeAnswer& AnswerOf(StoreOutcome outcome) {
  for (const OutcomeAnswer& answer : kOutcomeAnswers) {
    if (answer.outcome == outcome) return answer;
  }
  return kOutcomeAnswers[std::size(kOutcomeAnswers) - 1];  // one without a row is a failure
}

}  // namespace

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // A refusal may quote bytes of the replay: whatever they are, the answer stays valid JSON.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& line) {
  Answer(res, status, json{{"error", line}});
}

// For NameTaken and the name ann this answers 403 with "the name ann is taken: send its token";
// for Duplicate it leaves res alone and returns false.
bool Refused(httplib::Response& res, StoreOutcome outcome, const std::string& name) {
  const OutcomeAnswer& answer = AnswerOf(outcome);
  if (answer.status == 200) return false;
  std::string line = answer.line;
  const std::string slot = "{name}";
  if (const size_t at = line.find(slot); at != std::string::npos) {
    line.replace(at, slot.size(), name);
  }
  Refuse(res, answer.status, line);
  return true;
}

bool ReadObject(const httplib::Request& req, httplib::Response& res, json& body) {
  // With exceptions off, bad JSON comes back as a discarded value instead of a throw.
  body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Refuse(res, 400, "the body is not a JSON object");
    return false;
  }
  return true;
}

std::optional<std::string> TextField(const json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool ReadName(const json& body, httplib::Response& res, std::string& name) {
  const std::optional<std::string> sent = TextField(body, "name");
  // sent is tested first, since a name that is not a string gives no value to look into; name is
  // set only on success.
  if (!sent || !ValidScoresName(*sent)) {
    Refuse(res, 400,
           "a name is 1 to 16 letters, digits, spaces, '-' or '_', without a space at either end");
    return false;
  }
  name = *sent;
  return true;
}

bool AnswerCors(const ServerOptions& options, const httplib::Request& req, httplib::Response& res) {
  const bool preflight = req.method == "OPTIONS";
  // Without an Origin there is nothing to decide here: even an OPTIONS request goes on to the
  // routes.
  if (!req.has_header("Origin")) return false;
  const std::string origin = req.get_header_value("Origin");
  // Compared as whole strings, so a different scheme or port makes another origin.
  const bool allowed = std::find(options.allowOrigins.begin(), options.allowOrigins.end(),
                                 origin) != options.allowOrigins.end();
  // Caches keep answers apart by the origin asking.
  res.set_header("Vary", "Origin");
  if (allowed) {
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization");
    // In seconds: a browser may reuse a preflight's answer for ten minutes.
    res.set_header("Access-Control-Max-Age", "600");
  }
  // A plain request from an origin not listed still goes on to its handler; without the headers
  // the browser keeps the answer from the page.
  if (!preflight) return false;
  if (allowed) {
    res.status = 204;
  } else {
    Refuse(res, 403, "this origin may not call this server");
  }
  return true;
}
