// One request to the high-score server with libcurl, and reading its answers: what the sending
// thread and --daily share.
#pragma once

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// At most this much of a server's reason is quoted.
inline constexpr size_t kShownReason = 200;

struct ServerAnswer {
  bool reached = false;  // an HTTP answer came back
  long status = 0;
  std::string body;
  bool tooBig = false;
  std::string failure;  // why nothing came back
};

// A GET, or a POST of JSON `post`, within `timeoutMs`; given up within a moment of `abort` (when
// given) being set.
ServerAnswer AskServer(const std::string& url, const std::string* post, int32_t timeoutMs,
                       const std::atomic<bool>* abort);

// A JSON object from the server's answer, or a discarded value.
nlohmann::json ParseObject(const std::string& body);
// `object[key]` when it is an integer from `low` to `high`.
bool IntegerAt(const nlohmann::json& object, const char* key, int64_t low, int64_t high,
               int64_t& value);
// What the answer's "error" says, safe to print; the status when it says nothing.
std::string ReasonOf(const ServerAnswer& answer);
