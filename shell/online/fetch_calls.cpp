// The page's calls: the browser's fetch, begun in JavaScript and looked at from the frame step.
// Its answer waits in Module.mipoCalls until the game copies it out; a call given up is aborted.
// A server of another site answers only when it allows this page's origin (its CORS).
#include <emscripten/emscripten.h>

#include <string>

#include "shell/online/scores_net.h"
#include "shell/online/transport.h"

struct ServerCall {
  int id;
};

namespace {

// Left as written: clang-format would take JavaScript's => and === apart.
// clang-format off
// Each call's state: 0 under way, 1 answered, 2 not reached (the body says why).
EM_JS(int, JsBeginCall, (const char* url, const char* post, int hasPost, int timeoutMs, int most), {
  const calls = Module.mipoCalls || (Module.mipoCalls = {next: 1, all: new Map()});
  const id = calls.next++;
  const call = {state: 0, status: 0, body: "", tooBig: false, abort: new AbortController()};
  calls.all.set(id, call);
  const timer = setTimeout(() => call.abort.abort(), timeoutMs);
  const options = {signal: call.abort.signal, cache: "no-store", credentials: "omit"};
  if (hasPost) {
    options.method = "POST";
    options.headers = {"Content-Type": "application/json"};
    options.body = UTF8ToString(post);
  }
  (async () => {
    const response = await fetch(UTF8ToString(url), options);
    // Read as it comes, up to the most an answer of the server's can be.
    const reader = response.body ? response.body.getReader() : null;
    const parts = [];
    let size = 0;
    while (reader) {
      const {done, value} = await reader.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        call.tooBig = true;
        reader.cancel();
        break;
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(Math.min(size, most));
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    call.status = response.status;
    call.body = new TextDecoder().decode(bytes);
    call.state = 1;
  })().catch((error) => {
    call.state = 2;
    call.body = error && error.name === "AbortError" ? "no answer in time" :
                                                       "the server is down or does not allow this page";
  }).finally(() => clearTimeout(timer));
  return id;
});
// clang-format on
EM_JS(int, JsCallState, (int id), {
  const call = Module.mipoCalls.all.get(id);
  return call ? call.state : 2;
});
EM_JS(int, JsCallStatus, (int id), { return Module.mipoCalls.all.get(id).status; });
EM_JS(int, JsCallTooBig, (int id), { return Module.mipoCalls.all.get(id).tooBig ? 1 : 0; });
EM_JS(int, JsCallBodyLength, (int id),
      { return lengthBytesUTF8(Module.mipoCalls.all.get(id).body); });
EM_JS(void, JsCallBody, (int id, char* out, int size),
      { stringToUTF8(Module.mipoCalls.all.get(id).body, out, size); });
EM_JS(void, JsEndCall, (int id), {
  const call = Module.mipoCalls.all.get(id);
  if (call && call.state == 0) call.abort.abort();
  Module.mipoCalls.all.delete(id);
});

}  // namespace

ServerCall* BeginCall(const std::string& url, const std::string* post, int32_t timeoutMs) {
  return new ServerCall{JsBeginCall(url.c_str(), post ? post->c_str() : "", post ? 1 : 0, timeoutMs,
                                    static_cast<int>(kMaxAnswerBytes))};
}

bool PollCall(ServerCall* call, ServerAnswer& answer) {
  const int state = JsCallState(call->id);
  if (state == 0) return false;
  answer = ServerAnswer{};
  const int length = JsCallBodyLength(call->id);
  std::string body(static_cast<size_t>(length) + 1, '\0');
  JsCallBody(call->id, body.data(), length + 1);
  body.resize(static_cast<size_t>(length));
  if (state == 1) {
    answer.reached = true;
    answer.status = JsCallStatus(call->id);
    answer.tooBig = JsCallTooBig(call->id) != 0;
    answer.body = std::move(body);
  } else {
    answer.failure = std::move(body);
  }
  DropCall(call);
  return true;
}

// The page has no thread to wait on: it looks again on the next frame.
void WaitCall(ServerCall*, int32_t) {}

void DropCall(ServerCall* call) {
  JsEndCall(call->id);
  delete call;
}
