// The Online screen's requests as the server takes them and its answers as the screen reads
// them, apart from the network: the desktop's thread and the page's frame step share them.
#pragma once

#include <string>

#include "shell/online/boards.h"
#include "shell/online/scores_http.h"

struct BoardCall {
  std::string url;
  std::string body;  // the JSON posted; "" for a GET
  bool post = false;
};

// The call for `request`, with `token` (the player's, "" for none) for a ticket.
BoardCall BoardRequest(const OnlineAsk& request, const std::string& token);
// An answer that says why not.
void SayNot(OnlineAnswer& answer, const char* why);
// The answer for `request` from the call's outcome, a failure to reach the server included.
void AnswerOf(const OnlineAsk& request, const ServerAnswer& got, OnlineAnswer& answer);
// The answer for `request` from the call's outcome: `status` and `body` as the server gave them.
void ReadBoardAnswer(const OnlineAsk& request, long status, const std::string& body,
                     OnlineAnswer& answer);
