// POST /api/v1/tickets: a one-use ticket for a ranked session, on a seed the server draws.
#include "game/run_state.h"
#include "server/daily.h"
#include "server/handlers.h"

namespace {

using json = nlohmann::json;

void PostTicket(Service& service, const httplib::Request& req, httplib::Response& res) {
  json body;
  std::string name;
  if (!ReadObject(req, res, body) || !ReadName(body, res, name)) return;
  const std::optional<std::string> token = TextField(body, "token");
  if (!token) {
    Refuse(res, 400, "\"token\" is a string");
    return;
  }
  const auto difficulty = body.find("difficulty");
  if (difficulty == body.end() || !difficulty->is_number_integer() ||
      difficulty->get<int64_t>() < 1 || difficulty->get<int64_t>() > kDifficulties) {
    Refuse(res, 400, "\"difficulty\" is 1 to 4");
    return;
  }
  ClaimHold claim(*service.claims, req.remote_addr, token->empty(), NowMicros());
  if (claim.Refused()) {
    Refuse(res, 429, "too many names claimed from this address today");
    return;
  }
  const int64_t life = int64_t{service.options.ticketHours} * 3600 * 1000000;
  const Issued issued = service.store->IssueTicket(name, *token, difficulty->get<int32_t>(), life,
                                                   service.limits, NowMicros());
  claim.Keep(!issued.token.empty());
  if (Refused(res, issued.outcome, name)) return;
  const Ticket& ticket = issued.ticket;
  json answer = {{"ticket", ticket.id},
                 {"name", ticket.name},
                 {"seed", ticket.seed},
                 {"difficulty", ticket.difficulty},
                 {"expires", UtcTime(ticket.expires)}};
  if (!issued.token.empty()) answer["token"] = issued.token;
  Answer(res, 200, answer);
}

}  // namespace

void AddTickets(httplib::Server& server, Service& service) {
  server.Post("/api/v1/tickets", [&service](const httplib::Request& req, httplib::Response& res) {
    PostTicket(service, req, res);
  });
}
