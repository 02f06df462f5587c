#include "shell/online/outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "game/run_state.h"
#include "platform/regular_file.h"
#include "shell/online/boards.h"
#include "shell/online/scores.h"

using Json = nlohmann::json;

std::string TicketFileOf(const std::string& file) {
  return file.substr(0, file.size() - std::strlen(".replay")) + ".ticket";
}

std::string TicketBeside(const std::string& file) {
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(TicketFileOf(file).c_str(), kTicketLength + 1, bytes, error)) return "";
  std::string ticket(bytes.begin(), bytes.end());
  while (!ticket.empty() && ticket.back() == '\n') ticket.pop_back();
  return ValidTicket(ticket.c_str()) ? ticket : "";
}

void RemoveQueued(const std::string& file) {
  unlink(file.c_str());
  unlink(TicketFileOf(file).c_str());
}

std::vector<std::string> Waiting(const std::string& outbox) {
  std::vector<std::string> names;
  DIR* dir = opendir(outbox.c_str());
  if (!dir) return names;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    struct stat info;
    if (IsOutboxName(entry->d_name) &&
        fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool RefusedForGood(const ServerAnswer& answer) {
  const long status = answer.status;
  if (answer.tooBig || !(status == 400 || status == 403 || status == 409 || status == 410 ||
                         status == 413 || status == 422)) {
    return false;
  }
  const Json json = ParseObject(answer.body);
  if (json.is_discarded()) return false;
  const auto error = json.find("error");
  return error != json.end() && error->is_string() && !error->get<std::string>().empty();
}

bool ReadAcceptance(const ServerAnswer& answer, Acceptance& acceptance) {
  acceptance = Acceptance{};
  if (answer.status != 200 || answer.tooBig) return false;
  const Json json = ParseObject(answer.body);
  if (json.is_discarded()) return false;
  const auto runs = json.find("runs");
  if (runs == json.end() || !runs->is_array() || runs->empty() || !runs->back().is_object()) {
    return false;
  }
  const Json& run = runs->back();
  if (!IntegerAt(run, "score", 0, INT32_MAX, acceptance.score) ||
      !IntegerAt(run, "difficulty", 1, kDifficulties, acceptance.difficulty)) {
    return false;
  }
  if (!IntegerAt(run, "place", 1, INT32_MAX, acceptance.place)) acceptance.place = 0;
  if (!IntegerAt(run, "daily_place", 1, INT32_MAX, acceptance.dailyPlace)) {
    acceptance.dailyPlace = 0;
  }
  const auto token = json.find("token");
  if (token != json.end() && !(token->is_string() && token->get<std::string>().empty())) {
    if (token->is_string() && ValidToken(token->get<std::string>())) {
      acceptance.token = token->get<std::string>();
    } else {
      acceptance.badToken = true;
    }
  }
  const auto duplicate = json.find("duplicate");
  acceptance.again = duplicate != json.end() && duplicate->is_boolean() && duplicate->get<bool>();
  // A ticketed run says which board it went on; a free one is of all time, as it always was.
  const auto board = json.find("board");
  acceptance.ranked =
      board != json.end() && board->is_string() && board->get<std::string>() == "ranked";
  return true;
}

std::string AcceptanceLine(const std::string& server, const Acceptance& acceptance) {
  const std::string board = acceptance.ranked ? " on the ranked board" : " of all time";
  std::string where = acceptance.place > 0 ? ", place " + std::to_string(acceptance.place) + board
                                           : ", not your best there";
  if (acceptance.dailyPlace > 0) {
    where += ", place " + std::to_string(acceptance.dailyPlace) + " today";
  }
  return (acceptance.again ? server + " already had your run" : "sent your run to " + server) +
         ": score " + std::to_string(acceptance.score) + ", difficulty " +
         std::to_string(acceptance.difficulty) + where;
}
