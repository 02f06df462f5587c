#include "shell/scores_http.h"

#include <cstdint>

#include "platform/platform.h"
#include "shell/curl_calls.h"
#include "shell/key_script.h"
#include "shell/scores.h"
#include "shell/scores_net.h"
#include "shell/settings.h"

using Json = nlohmann::json;

namespace {

struct Transfer {
  std::string* body;
  bool tooBig;
};

size_t Collect(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t bytes = size * count;
  if (transfer->body->size() + bytes > kMaxAnswerBytes) {
    transfer->tooBig = true;
    return 0;  // ends the transfer
  }
  transfer->body->append(data, bytes);
  return bytes;
}

}  // namespace

// The transfer is driven here in short polls rather than left to curl_easy_perform's own, so
// that `abort` is looked at between them.
ServerAnswer AskServer(const std::string& url, const std::string* post, int32_t timeoutMs,
                       const std::atomic<bool>* abort) {
  ServerAnswer answer;
  if (abort && abort->load()) {
    answer.failure = "no answer yet";
    return answer;
  }
  const CurlCalls* curl = Curl();
  CURL* easy = curl ? curl->easy_init() : nullptr;
  CURLM* multi = curl ? curl->multi_init() : nullptr;
  if (!easy || !multi) {
    if (easy) curl->easy_cleanup(easy);
    if (multi) curl->multi_cleanup(multi);
    answer.failure = "no network library";
    return answer;
  }
  Transfer transfer{&answer.body, false};
  curl_slist* headers = nullptr;
  curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));
  curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl->easy_setopt(easy, CURLOPT_USERAGENT, "mipo");
  if (post) {
    headers = curl->slist_append(headers, "Content-Type: application/json");
    curl->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl->easy_setopt(easy, CURLOPT_POSTFIELDS, post->data());
    curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post->size()));
  }
  curl->multi_add_handle(multi, easy);
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!finished) {
    int running = 0;
    if (curl->multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* message = curl->multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        finished = true;
      }
    }
    if (finished) break;
    if (abort && abort->load()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl->multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  if (result == CURLE_OK) {
    answer.reached = true;
    curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  } else if (transfer.tooBig) {
    answer.reached = true;
    answer.tooBig = true;
    curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.failure =
        result == CURLE_ABORTED_BY_CALLBACK ? "no answer yet" : curl->easy_strerror(result);
  }
  curl->multi_remove_handle(multi, easy);
  curl->easy_cleanup(easy);
  curl->multi_cleanup(multi);
  curl->slist_free_all(headers);
  return answer;
}

Json ParseObject(const std::string& body) {
  Json json = Json::parse(body, nullptr, false);
  if (!json.is_object()) return Json(Json::value_t::discarded);
  return json;
}

bool IntegerAt(const Json& object, const char* key, int64_t low, int64_t high, int64_t& value) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return false;
  value = found->get<int64_t>();
  return value >= low && value <= high;
}

std::string ReasonOf(const ServerAnswer& answer) {
  const Json json = ParseObject(answer.body);
  if (!json.is_discarded()) {
    const auto error = json.find("error");
    if (error != json.end() && error->is_string() && !error->get<std::string>().empty()) {
      return QuoteForMessage(error->get<std::string>(), kShownReason);
    }
  }
  return "status " + std::to_string(answer.status);
}

// --daily: asked before the window opens, so no abort is needed.
bool DailySeed(const Settings& settings, int32_t difficulty, uint32_t& seed, int32_t timeoutMs) {
  if (settings.scoresServer.empty()) {
    Warn("--daily needs a high-score server (--scores URL --name NAME): playing as usual");
    return false;
  }
  const std::string server = ServerBase(settings.scoresServer);
  const ServerAnswer answer = AskServer(server + "/api/v1/daily", nullptr, timeoutMs, nullptr);
  if (!answer.reached) {
    Warn("could not reach %s for today's course (%s): playing as usual", server.c_str(),
         answer.failure.c_str());
    return false;
  }
  const Json json = answer.status == 200 && !answer.tooBig ? ParseObject(answer.body)
                                                           : Json(Json::value_t::discarded);
  int64_t value = 0;
  const std::string key = std::to_string(difficulty);
  const bool good = !json.is_discarded() && json.contains("seeds") && json["seeds"].is_object() &&
                    IntegerAt(json["seeds"], key.c_str(), 0, UINT32_MAX, value);
  if (!good) {
    Warn("%s gave no seed for today's course (%s): playing as usual", server.c_str(),
         answer.status == 200 ? "a strange answer" : ReasonOf(answer).c_str());
    return false;
  }
  seed = static_cast<uint32_t>(value);
  std::string date;
  if (const auto found = json.find("date"); found != json.end() && found->is_string()) {
    date = " (" + QuoteForMessage(found->get<std::string>(), 20) + ")";
  }
  Warn(
      "today's course for difficulty %d%s: the daily board counts the session's first run if "
      "it is of difficulty %d",
      difficulty, date.c_str(), difficulty);
  if (!SendsScores(settings)) Warn("sending is off: the session stays on this computer");
  return true;
}
