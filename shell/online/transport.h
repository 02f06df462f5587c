// The one way the shell's online code reaches the network: a request to the high-score server
// begun, then looked at until it has ended, never waiting on it. On the desktop it is libcurl
// (curl_calls.cpp, looked at from a thread of its own); in the page it is the browser's fetch
// (fetch_calls.cpp, looked at from the frame step).
#pragma once

#include <cstdint>
#include <string>

#include "shell/online/scores_http.h"

struct ServerCall;

// A GET, or a POST of JSON `post`, to be answered within `timeoutMs`. Never null: a call that
// cannot begin ends at its first look, with why.
ServerCall* BeginCall(const std::string& url, const std::string* post, int32_t timeoutMs);
// True once the call has ended, with `answer` as it came (an answer over kMaxAnswerBytes is cut
// there and marked tooBig). Ends the call: it is not to be looked at again.
bool PollCall(ServerCall* call, ServerAnswer& answer);
// Waits up to `ms` for the call to move on (a thread's wait; the page's is none).
void WaitCall(ServerCall* call, int32_t ms);
// Gives up a call that has not ended.
void DropCall(ServerCall* call);
