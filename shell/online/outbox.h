// The outbox of runs waiting for the high-score server, and what its answers say: the desktop's
// sending thread and the page's sender share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/online/scores_http.h"

// An outbox file's ticket, beside it: "NAME.replay" has "NAME.ticket".
std::string TicketFileOf(const std::string& file);
// The ticket kept beside an outbox file, or "" for none (or one that is not a ticket's form).
std::string TicketBeside(const std::string& file);
// Removes a queued run and its ticket.
void RemoveQueued(const std::string& file);
// The submissions in `outbox`, oldest first; only plain files named as the game names them.
std::vector<std::string> Waiting(const std::string& outbox);

// Only the server's own refusal (a status it refuses a run with, and its JSON reason) drops a
// run: a proxy's or a captive portal's page with the same status leaves it queued. A ticket used
// up or run out (409, 410) never comes good either.
bool RefusedForGood(const ServerAnswer& answer);

// A 200 answer as the server gives it: where the last run sent (the one that set the best) went.
struct Acceptance {
  int64_t score = 0;
  int64_t difficulty = 0;
  int64_t place = 0;       // 0: not the name's best there
  int64_t dailyPlace = 0;  // 0: not on the day's board
  bool again = false;      // the server had it already
  bool ranked = false;     // on the ranked board, not of all time
  std::string token;       // a token the server made for a first claim, "" for none
  bool badToken = false;   // a token was given that is not 64 hexadecimal digits
};
// False when the answer is not the server's.
bool ReadAcceptance(const ServerAnswer& answer, Acceptance& acceptance);
// "sent your run to SERVER: score 1234, difficulty 2, place 3 of all time, place 1 today".
std::string AcceptanceLine(const std::string& server, const Acceptance& acceptance);
