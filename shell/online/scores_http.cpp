/*
 * Asks a high-score server over HTTP and reads its JSON answers with care, since the body may be
 * anything. AskServer runs one call from BeginCall until PollCall says it is finished or the
 * caller aborts. ParseObject, IntegerAt and ReasonOf then take values out of the body without
 * throwing on bad JSON. DailySeed puts these together to fetch the day's seed, and warns and
 * returns false when any step fails.
 */
#include "shell/online/scores_http.h"

#include <cstdint>

#include "platform/platform.h"
#include "shell/online/scores.h"
#include "shell/online/scores_net.h"
#include "shell/online/transport.h"
#include "shell/session/key_script.h"

using Json = nlohmann::json;

// A call through the seam, looked at in short waits so that `abort` is looked at between them.
ServerAnswer AskServer(const std::string& url, const std::string* post, int32_t timeoutMs,
                       const std::atomic<bool>* abort) {
  ServerAnswer answer;
  // An abort set beforehand must not start a call at all.
  if (abort && abort->load()) {
    answer.failure = "no answer yet";
    return answer;
  }
  ServerCall* call = BeginCall(url, post, timeoutMs);
  while (!PollCall(call, answer)) {
    if (abort && abort->load()) {
      // The call is given up here, so `call` must not be used after this.
      DropCall(call);
      answer.failure = "no answer yet";
      return answer;
    }
    WaitCall(call, 50);
  }
  return answer;
}

Json ParseObject(const std::string& body) {
  // With exceptions off, bad JSON gives a discarded value. Arrays, numbers and strings are turned
  // into the same, so callers have one test to make.
  Json json = Json::parse(body, nullptr, false);
  if (!json.is_object()) return Json(Json::value_t::discarded);
  return json;
}

bool IntegerAt(const Json& object, const char* key, int64_t low, int64_t high, int64_t& value) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return false;
  // `value` is written even when it is out of range, so callers must go by the result. Numbers
  // such as 1.0 and "1" have been refused above.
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
bool DailySeed(const ScoresChoice& choice, int32_t difficulty, uint32_t& seed, int32_t timeoutMs) {
  if (choice.server.empty()) {
    Warn("--daily needs a high-score server (--scores URL --name NAME): playing as usual");
    return false;
  }
  const std::string server = ServerBase(choice.server);
  const ServerAnswer answer = AskServer(server + "/api/v1/daily", nullptr, timeoutMs, nullptr);
  if (!answer.reached) {
    Warn("could not reach %s for today's course (%s): playing as usual", server.c_str(),
         answer.failure.c_str());
    return false;
  }
  // Any other status, or a body that was too big, is treated like bad JSON, so one test below
  // covers them all.
  const Json json = answer.status == 200 && !answer.tooBig ? ParseObject(answer.body)
                                                           : Json(Json::value_t::discarded);
  int64_t value = 0;
  const std::string key = std::to_string(difficulty);
  // The order matters: on a const object, operator[] needs the key to exist. The seeds are keyed
  // by the difficulty as text, "2" for 2, and the range makes the cast to uint32_t below lossless.
  const bool good = !json.is_discarded() && json.contains("seeds") && json["seeds"].is_object() &&
                    IntegerAt(json["seeds"], key.c_str(), 0, UINT32_MAX, value);
  if (!good) {
    Warn("%s gave no seed for today's course (%s): playing as usual", server.c_str(),
         answer.status == 200 ? "a strange answer" : ReasonOf(answer).c_str());
    return false;
  }
  seed = static_cast<uint32_t>(value);
  std::string date;
  // The date is only for the message: without one the seed still counts.
  if (const auto found = json.find("date"); found != json.end() && found->is_string()) {
    date = " (" + QuoteForMessage(found->get<std::string>(), 20) + ")";
  }
  Warn(
      "today's course for difficulty %d%s: the daily board counts the session's first run if "
      "it is of difficulty %d",
      difficulty, date.c_str(), difficulty);
  if (!(choice.send && !choice.name.empty()))
    Warn("sending is off: the session stays on this computer");
  return true;
}
