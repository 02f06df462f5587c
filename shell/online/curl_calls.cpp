#include "shell/online/curl_calls.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "shell/online/scores_net.h"
#include "shell/online/transport.h"

namespace {

template <typename Call>
bool Find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool Open(CurlCalls& calls) {
  // The soname of the libcurl the game is built and packaged with.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  const bool found = Find(library, "curl_global_init", calls.global_init) &&
                     Find(library, "curl_easy_init", calls.easy_init) &&
                     Find(library, "curl_easy_cleanup", calls.easy_cleanup) &&
                     Find(library, "curl_easy_setopt", calls.easy_setopt) &&
                     Find(library, "curl_easy_getinfo", calls.easy_getinfo) &&
                     Find(library, "curl_easy_strerror", calls.easy_strerror) &&
                     Find(library, "curl_multi_init", calls.multi_init) &&
                     Find(library, "curl_multi_cleanup", calls.multi_cleanup) &&
                     Find(library, "curl_multi_add_handle", calls.multi_add_handle) &&
                     Find(library, "curl_multi_remove_handle", calls.multi_remove_handle) &&
                     Find(library, "curl_multi_perform", calls.multi_perform) &&
                     Find(library, "curl_multi_poll", calls.multi_poll) &&
                     Find(library, "curl_multi_info_read", calls.multi_info_read) &&
                     Find(library, "curl_slist_append", calls.slist_append) &&
                     Find(library, "curl_slist_free_all", calls.slist_free_all);
  // Kept open for the rest of the process: its handles may outlive any one caller.
  return found && calls.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

const CurlCalls* Curl() {
  static CurlCalls calls;
  static bool opened = false;
  static std::once_flag once;
  std::call_once(once, [] { opened = Open(calls); });
  return opened ? &calls : nullptr;
}

// The desktop's calls: libcurl's multi interface moved on at each look, so a look never waits.
struct ServerCall {
  const CurlCalls* curl = nullptr;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  std::string post;
  ServerAnswer answer;
  bool tooBig = false;
  std::string failure;  // set when the call could not begin
};

namespace {

size_t Collect(char* data, size_t size, size_t count, void* context) {
  auto* call = static_cast<ServerCall*>(context);
  const size_t bytes = size * count;
  if (call->answer.body.size() + bytes > kMaxAnswerBytes) {
    call->tooBig = true;
    return 0;  // ends the transfer
  }
  call->answer.body.append(data, bytes);
  return bytes;
}

void Free(ServerCall* call) {
  if (call->multi && call->easy) call->curl->multi_remove_handle(call->multi, call->easy);
  if (call->easy) call->curl->easy_cleanup(call->easy);
  if (call->multi) call->curl->multi_cleanup(call->multi);
  if (call->headers) call->curl->slist_free_all(call->headers);
  delete call;
}

}  // namespace

ServerCall* BeginCall(const std::string& url, const std::string* post, int32_t timeoutMs) {
  auto* call = new ServerCall;
  const CurlCalls* curl = Curl();
  call->curl = curl;
  call->easy = curl ? curl->easy_init() : nullptr;
  call->multi = curl ? curl->multi_init() : nullptr;
  if (!call->easy || !call->multi) {
    call->failure = "no network library";
    return call;
  }
  CURL* easy = call->easy;
  curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));
  curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl->easy_setopt(easy, CURLOPT_WRITEDATA, call);
  curl->easy_setopt(easy, CURLOPT_USERAGENT, "mipo");
  if (post) {
    call->post = *post;
    call->headers = curl->slist_append(nullptr, "Content-Type: application/json");
    curl->easy_setopt(easy, CURLOPT_HTTPHEADER, call->headers);
    curl->easy_setopt(easy, CURLOPT_POSTFIELDS, call->post.data());
    curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(call->post.size()));
  }
  curl->multi_add_handle(call->multi, easy);
  return call;
}

bool PollCall(ServerCall* call, ServerAnswer& answer) {
  bool finished = !call->failure.empty();
  CURLcode result = CURLE_FAILED_INIT;
  if (!finished) {
    int running = 0;
    if (call->curl->multi_perform(call->multi, &running) != CURLM_OK) {
      finished = true;
    }
    int left = 0;
    while (CURLMsg* message = call->curl->multi_info_read(call->multi, &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        finished = true;
      }
    }
  }
  if (!finished) return false;
  answer = std::move(call->answer);
  if (!call->failure.empty()) {
    answer.failure = call->failure;
  } else if (result == CURLE_OK || call->tooBig) {
    answer.reached = true;
    answer.tooBig = call->tooBig;
    call->curl->easy_getinfo(call->easy, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.failure = call->curl->easy_strerror(result);
  }
  Free(call);
  return true;
}

void WaitCall(ServerCall* call, int32_t ms) {
  if (call->failure.empty()) call->curl->multi_poll(call->multi, nullptr, 0, ms, nullptr);
}

void DropCall(ServerCall* call) { Free(call); }
