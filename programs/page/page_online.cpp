#include "programs/page/page_online.h"

#include <dirent.h>
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/run_state.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "shell/game.h"
#include "shell/online/boards_poll.h"
#include "shell/online/outbox.h"
#include "shell/online/scores.h"
#include "shell/online/scores_http.h"
#include "shell/online/scores_net.h"
#include "shell/online/transport.h"
#include "shell/screens/player.h"
#include "shell/session/atomic_file.h"
#include "shell/session/key_script.h"
#include "shell/session/launch.h"
#include "shell/session/replay.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kTokenFile = "saves/scores-tokens";
constexpr const char* kOutbox = "saves/outbox";
// After a run kept for later, the next try waits for a new run or this long.
constexpr double kRetryMs = 60000;

// The saves kept in storage, numbered: a keeping that ends says so for itself and every one
// begun before it, whose files it held too.
// clang-format off
EM_JS(int, JsKeep, (), {
  const mipo = Module.mipo;
  const number = mipo.keepsBegun = (mipo.keepsBegun || 0) + 1;
  mipo.save().then(() => {
    if (number <= (mipo.keptUpTo || 0)) return;
    mipo.keptUpTo = number;
    mipo.keptLost = !!MipoSaves.problem;
  });
  return number;
});
// clang-format on
// 0 while keeping `number` goes on, 1 once kept, 2 when storage cannot keep it.
EM_JS(int, JsKeptState, (int number), {
  const mipo = Module.mipo;
  return number > (mipo.keptUpTo || 0) ? 0 : mipo.keptLost ? 2 : 1;
});
EM_JS(void, JsSaveOnline, (), { Module.mipo.save(); });
// A line on the page's status line, and in a list the tests read.
EM_JS(void, JsSay, (const char* line), {
  const text = UTF8ToString(line);
  (Module.mipo.onlineSaid = Module.mipo.onlineSaid || []).push(text);
  Module.mipo.say(text);
});
constexpr int kMaxLink = static_cast<int>(kMaxServerLength) + 1;
EM_JS(int, JsScoresLink, (char* out, int size), {
  const value = new URLSearchParams(location.search).get("scores");
  if (value == null) return -1;
  if (lengthBytesUTF8(value) >= size) return size;
  return stringToUTF8(value, out, size);
});

enum class Sending : int32_t { Idle, Keeping, Calling };

struct Sender {
  std::string server;  // as ServerBase gives it
  std::string name;
  std::atomic<bool> enabled{false};
  Sending state = Sending::Idle;
  std::string file;  // the outbox file under way
  std::string body;
  int32_t keeping = 0;  // the token's keeping waited for
  ServerCall* call = nullptr;
  double retryAt = 0;  // 0: at once
};

struct Online {
  Game* game = nullptr;
  Launch* launch = nullptr;
  Player* player = nullptr;
  ScoresChoice hooked;  // the player's choice as last hooked up
  BoardsPoll boards;
  OnlineLink link{};
  Sender sender;
};

Online online;

Kept KeptState(int32_t number) {
  const int state = JsKeptState(number);
  return state == 0 ? Kept::Waiting : state == 1 ? Kept::Kept : Kept::Lost;
}

void Say(const std::string& line) {
  Warn("%s", line.c_str());
  JsSay(line.c_str());
}

void KeepGivenToken(const std::string& token) {
  const std::vector<TokenEntry> entries = ReadTokenFile(kTokenFile);
  if (FindToken(entries, online.sender.server, online.sender.name) == token) return;
  std::string why;
  if (!KeepToken(kTokenFile, online.sender.server, online.sender.name, token, why)) {
    Say("The name's token cannot be kept: " + why + ".");
  }
}

// Queued as the desktop queues a best, the ticket first; kept in storage at once.
bool OnBest(void*, const Launch& launch, const std::string& text, size_t runs) {
  Sender& sender = online.sender;
  if (!sender.enabled) return true;
  mkdir(kOutbox, 0755);
  const std::string file = std::string(kOutbox) + "/" + OutboxName(launch.fileName, runs);
  if (!launch.ticket.empty() && runs == 1) {
    ReplaceFile(TicketFileOf(file).c_str(), launch.ticket.data(), launch.ticket.size());
  }
  if (!ReplaceFile(file.c_str(), text.data(), text.size())) {
    Say("The run could not be queued: it is not sent.");
    return false;
  }
  const std::vector<std::string> names = Waiting(kOutbox);
  for (size_t i = 0; i + kMaxOutbox < names.size(); ++i) {
    RemoveQueued(std::string(kOutbox) + "/" + names[i]);
  }
  sender.retryAt = 0;
  JsSaveOnline();
  return true;
}

// The request for the oldest queued run; false when there is none to send now.
bool Prepare(Sender& sender) {
  const std::vector<std::string> names = Waiting(kOutbox);
  if (names.empty()) return false;
  sender.file = std::string(kOutbox) + "/" + names.front();
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(sender.file.c_str(), kMaxReplayBytes, bytes, error)) {
    Say("A queued run cannot be read: it is left where it is.");
    return false;
  }
  Json request = {{"name", sender.name}, {"replay", std::string(bytes.begin(), bytes.end())}};
  std::string token = FindToken(ReadTokenFile(kTokenFile), sender.server, sender.name);
  const bool made = token.empty();
  if (made) {
    // A claim never goes with a token nobody keeps: the run waits for one.
    std::string why;
    token = TokenToSend(kTokenFile, sender.server, sender.name, why);
    if (token.empty()) {
      Say("The name's token cannot be kept (" + why + "): the run waits.");
      return false;
    }
  }
  request["token"] = token;
  if (const std::string ticket = TicketBeside(sender.file); !ticket.empty()) {
    request["ticket"] = ticket;
  }
  sender.body = request.dump(-1, ' ', false, Json::error_handler_t::replace);
  // A first claim goes only once its token is in storage.
  if (made) {
    sender.keeping = JsKeep();
    sender.state = Sending::Keeping;
  } else {
    sender.state = Sending::Calling;
  }
  return true;
}

// A 200 answer of the server's: the token it gave kept, and where the run went said.
bool Accepted(Sender& sender, const ServerAnswer& answer) {
  Acceptance acceptance;
  if (!ReadAcceptance(answer, acceptance)) return false;
  if (!acceptance.token.empty()) KeepGivenToken(acceptance.token);
  std::string line = AcceptanceLine(sender.server, acceptance) + ".";
  line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  Say(line);
  return true;
}

void Judge(Sender& sender, const ServerAnswer& answer) {
  const std::string& server = sender.server;
  if (!answer.reached) {
    Say("Could not reach " + server + " (" + answer.failure + "): the run is kept to send later.");
  } else if (Accepted(sender, answer)) {
    RemoveQueued(sender.file);
    sender.retryAt = 0;
  } else if (RefusedForGood(answer)) {
    Say(server + " refused your run: " + ReasonOf(answer) + ".");
    RemoveQueued(sender.file);
    sender.retryAt = 0;
  } else {
    Say(server + " answered " +
        (answer.status == 200 ? std::string("in a way no high-score server does")
                              : ReasonOf(answer)) +
        ": the run is kept to send later.");
  }
  JsSaveOnline();  // the outbox and tokens as they are now
}

void PollSender(Sender& sender) {
  if (sender.state == Sending::Idle) {
    if (!sender.enabled || sender.server.empty()) return;
    const double now = emscripten_get_now();
    if (sender.retryAt > now) return;
    // Looked for again once a run is queued, or a while later.
    sender.retryAt = now + kRetryMs;
    if (!Prepare(sender)) return;
  }
  if (sender.state == Sending::Keeping) {
    const Kept kept = KeptState(sender.keeping);
    if (kept == Kept::Waiting) return;
    if (kept == Kept::Lost) {
      std::string why;
      ForgetToken(kTokenFile, sender.server, sender.name, why);
      Say("This browser cannot keep the name's token: the name is not claimed, the run waits.");
      sender.state = Sending::Idle;
      sender.retryAt = emscripten_get_now() + kRetryMs;
      return;
    }
    sender.state = Sending::Calling;
  }
  if (!sender.call) {
    sender.call = BeginCall(sender.server + "/api/v1/runs", &sender.body, kSendTimeoutMs);
    return;
  }
  ServerAnswer answer;
  if (!PollCall(sender.call, answer)) return;
  sender.call = nullptr;
  sender.state = Sending::Idle;
  sender.retryAt = emscripten_get_now() + kRetryMs;
  Judge(sender, answer);
}

}  // namespace

void TakeScoresLink(Player& player, std::string& problem) {
  char text[kMaxLink + 1] = "";
  const int length = JsScoresLink(text, sizeof text);
  if (length < 0) return;
  if (length >= kMaxLink || !ValidScoresServer(text)) {
    if (!problem.empty()) problem += "\n";
    problem += "The link's scores server is not an http:// or https:// address: left out.";
    return;
  }
  Settings chosen = player.shown;
  chosen.scoresServer = text;
  ChangePlayer(player, chosen);
}

void HookOnline(Game& game, Launch& launch, Player& player) {
  if (!online.link.context) {
    online.boards.tokenFile = kTokenFile;
    online.boards.keep = JsKeep;
    online.boards.kept = KeptState;
    online.link = LinkOf(online.boards);
  }
  game.shell.link = &online.link;
  online.game = &game;
  online.launch = &launch;
  online.player = &player;
  Sender& sender = online.sender;
  // A send under way goes on under the server and name it began with; the next takes the new.
  const ScoresChoice choice = ScoresOf(player.shown);
  online.hooked = choice;
  sender.server = ServerBase(choice.server);
  sender.name = choice.name;
  const bool hooked = !choice.server.empty() && !choice.name.empty() && launch.record;
  sender.enabled = hooked && (choice.send || launch.ranked);
  sender.retryAt = 0;
  launch.onBest = hooked ? OnBest : nullptr;
  player.sendSwitch = hooked ? &sender.enabled : nullptr;
}

void PollOnline() {
  // A name, server or sending chosen on the Online screen counts from this session's next best
  // on, not only from the next session's.
  if (online.player) {
    const Settings& now = online.player->shown;
    if (now.scoresServer != online.hooked.server || now.scoresName != online.hooked.name ||
        now.scoresSend != online.hooked.send) {
      HookOnline(*online.game, *online.launch, *online.player);
    }
  }
  PollSender(online.sender);
}

// The player's place on the board the Online screen shows, for the tests: 0 when not on it, -1
// when no board shows.
extern "C" EMSCRIPTEN_KEEPALIVE int mipo_online_place() {
  const OnlineAnswer& shown = online.game ? online.game->shell.online.shown : OnlineAnswer{};
  return shown.what == Ask::Board && shown.ok ? shown.place : -1;
}
