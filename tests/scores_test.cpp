// The game's side of the high-score server: what the settings and the command line take, the
// token file, and sessions sending their bests to a stub server on 127.0.0.1 that answers as the
// real one would, or badly, or not at all, and to the real server when it is built.
#include "shell/online/scores.h"

#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shell/drive.h"
#include "shell/game.h"
#include "shell/online/scores_net.h"
#include "shell/screens/options.h"
#include "shell/screens/player.h"
#include "shell/screens/screens.h"
#include "shell/screens/settings.h"
#include "shell/session/folders.h"
#include "shell/session/high_score.h"
#include "shell/session/launch.h"
#include "shell/session/replay.h"
#include "tests/support.h"

namespace {

using Json = nlohmann::json;

const std::string kToken(64, 'c');

// The server's part as far as the game meets it: names claimed by token, replays read for their
// runs, today's seeds; or, set up so, any status and body, or no answer until released.
struct Stub {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex lock;
  std::vector<Json> posts;  // the request bodies, in order
  int dailyAsks = 0;
  std::map<std::string, std::string> claims;  // name -> token
  int status = 0;                             // set: answer this status with `body`
  std::string body;
  std::string daily = R"({"date": "2026-12-14", "seeds": {"1": 123, "2": 4000000000}})";
  std::atomic<bool> hang{false};
  std::atomic<bool> released{false};

  Stub() {
    server.Post("/api/v1/runs", [this](const httplib::Request& request, httplib::Response& reply) {
      Hang();
      std::lock_guard<std::mutex> hold(lock);
      const Json json = Json::parse(request.body, nullptr, false);
      posts.push_back(json);
      if (status != 0) {
        reply.status = status;
        reply.set_content(body, "application/json");
        return;
      }
      Replay replay;
      std::string error;
      if (!json.is_object() || !json["replay"].is_string() ||
          !ParseReplay(json["replay"].get<std::string>(), replay, error)) {
        reply.status = 400;
        reply.set_content(Json{{"error", "malformed replay"}}.dump(), "application/json");
        return;
      }
      const std::string name = json.value("name", "");
      Json answer = {{"id", "x"}, {"name", name}, {"duplicate", false}, {"daily", nullptr}};
      const auto claim = claims.find(name);
      if (claim == claims.end()) {
        // A first claim keeps the token it brings, as the server does.
        const std::string token = json.value("token", "");
        claims[name] = ValidToken(token) ? token : kToken;
        answer["token"] = claims[name];
      } else if (json.value("token", "") != claim->second) {
        reply.status = 403;
        reply.set_content(R"({"error": "the name is taken: send its token"})", "application/json");
        return;
      }
      Json runs = Json::array();
      for (size_t i = 0; i < replay.runs.size(); ++i) {
        runs.push_back({{"run", i + 1},
                        {"difficulty", replay.runs[i].difficulty},
                        {"score", replay.runs[i].score},
                        {"place", 1},
                        {"daily_place", nullptr}});
      }
      answer["runs"] = runs;
      reply.set_content(answer.dump(), "application/json");
    });
    server.Get("/api/v1/daily", [this](const httplib::Request&, httplib::Response& reply) {
      Hang();
      std::lock_guard<std::mutex> hold(lock);
      ++dailyAsks;
      reply.status = status != 0 ? status : 200;
      reply.set_content(daily, "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~Stub() {
    released = true;
    server.stop();
    thread.join();
  }
  // A server that never answers, until the test is over.
  void Hang() {
    while (hang && !released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  size_t Posts() {
    std::lock_guard<std::mutex> hold(lock);
    return posts.size();
  }
  Json Post(size_t i) {
    std::lock_guard<std::mutex> hold(lock);
    return posts.at(i);
  }
};

Settings Sending(const std::string& url, const std::string& name = "Mia") {
  Settings settings;
  settings.scoresServer = url;
  settings.scoresName = name;
  settings.scoresSend = true;
  return settings;
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A headless game in its own folder, recording like the real one, with the high-score side
// hooked in as the program does.
class Online : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDir("online");
    fs::create_directories(dir_ / kDataFolder);
    home_ = fs::current_path();
    fs::current_path(dir_);
    tokens_ = (dir_ / "config" / kTokenFileName).string();
  }
  void TearDown() override {
    fs::current_path(home_);
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Plays `keys` with `seed` and the given settings, then ends the session as the program does,
  // waiting up to `waitMs` for the sends. Returns the recorded session.
  Replay Play(const std::vector<uint32_t>& keys, const Settings& settings, int32_t waitMs = 10000,
              uint32_t seed = 9) {
    static Game game;
    static Launch launch;
    game = Game{};
    launch = Launch{};
    keys_ = keys;
    HostConfig config = HeadlessConfig(seed, false);
    config.keyContext = this;
    config.keySource = [](void* self, int64_t frame) -> uint32_t {
      const auto& table = static_cast<Online*>(self)->keys_;
      return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
    };
    AttachLaunch(game, launch);
    launch.record = true;
    Drive drive;
    drive.lockFile = "deta/.lock";
    ScoresSender sender;
    SendFromLaunch(sender, ScoresOf(settings), tokens_, kDataFolder, launch);
    hooked_ = launch.onBest != nullptr;
    ConfigureHost(config);
    EXPECT_EQ(DriveGame(game, drive), Ended::Played);
    ConfigureHost(HostConfig{});
    const auto start = std::chrono::steady_clock::now();
    StopSending(sender, waitMs);
    endMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
    sent_ = sender.accepted;
    return launch.replay;
  }

  // `sender` sends to `url` as Mia, from the outbox and with the tokens of this test's folder.
  void SendAsMia(ScoresSender& sender, const std::string& url) {
    sender.server = url;
    sender.name = "Mia";
    sender.tokenFile = tokens_;
    sender.outbox = Outbox().string();
    fs::create_directories(Outbox());
  }

  static std::vector<uint32_t> Runs(std::initializer_list<int32_t> lengths) {
    std::vector<uint32_t> keys;
    for (const int32_t frames : lengths) AddEasyRun(keys, frames);
    AddQuit(keys);
    return keys;
  }

  fs::path Outbox() const { return dir_ / kDataFolder / kOutboxFolderName; }
  std::string Best() const { return ReadFile(dir_ / kDataFolder / kBestReplayName); }

  fs::path dir_, home_;
  std::string tokens_;
  bool hooked_ = false;
  int64_t endMs_ = 0;
  int32_t sent_ = 0;

 public:
  std::vector<uint32_t> keys_;
};

TEST(ScoresNames, NamesServersAndTokensTakeOnlyWhatTheServerWould) {
  struct Case {
    const char* text;
    bool name, server, token;
  };
  const std::string hex64(64, 'a');
  const Case cases[] = {
      {"Mia", true, false, false},
      {"a-b_c 9", true, false, false},
      {"1234567890123456", true, false, false},
      {"12345678901234567", false, false, false},
      {"", false, false, false},
      {" Mia", false, false, false},
      {"Mia ", false, false, false},
      {"Mi\ta", false, false, false},
      {"Mi\xc3\xa4", false, false, false},
      {"Mia\nx", false, false, false},
      {"http://127.0.0.1:8080", false, true, false},
      {"https://scores.example.org/mipo/", false, true, false},
      {"ftp://example.org", false, false, false},
      {"http://", false, false, false},
      {"http:///path", false, false, false},
      {"http://user:pw@example.org", false, false, false},
      {"http://exa mple.org", false, false, false},
      {"http://example.org/\"x", false, false, false},
      {"http://example.org/\n", false, false, false},
      {"file:///etc/passwd", false, false, false},
      {hex64.c_str(), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValidScoresName(c.text), c.name);
    EXPECT_EQ(ValidScoresServer(c.text), c.server);
    EXPECT_EQ(ValidToken(c.text), c.token);
  }
  EXPECT_FALSE(ValidScoresServer("http://example.org/" + std::string(kMaxServerLength, 'a')));
  EXPECT_FALSE(ValidToken(std::string(64, 'A')));
  EXPECT_FALSE(ValidToken(std::string(63, 'a')));
  EXPECT_FALSE(ValidToken(std::string(63, 'a') + "g"));

  // The token file: garbage lines are dropped, the last token of a server and name wins, and a
  // trailing slash names the same server.
  const std::string text = kToken + " http://h:1/ Mia\n" + "garbage\n" + hex64 +
                           " http://h:1 Mia Li\n" + hex64 + " http://h:1 Mia\n" + hex64 +
                           " http://h:1 \n" + hex64 + " ftp://h Mia\n" + "\n" + kToken +
                           "x http://h:1 Bo\r\n";
  std::vector<TokenEntry> entries = ParseTokens(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(FindToken(entries, "http://h:1/", "Mia"), hex64);
  EXPECT_EQ(FindToken(entries, "http://h:1", "Mia Li"), hex64);
  EXPECT_EQ(FindToken(entries, "http://h:1", "Bo"), "");
  EXPECT_EQ(FindToken(entries, "http://h:2", "Mia"), "");
  EXPECT_FALSE(SetToken(entries, "http://h:1", "Bo", "../../x"));
  EXPECT_FALSE(SetToken(entries, "http://h:1", "Bo\nx", kToken));
  EXPECT_TRUE(SetToken(entries, "http://h:1", "Bo", kToken));
  EXPECT_EQ(ParseTokens(FormatTokens(entries)).size(), 3u);
  EXPECT_EQ(FindToken(ParseTokens(FormatTokens(entries)), "http://h:1", "Bo"), kToken);

  // Written for its owner's eyes only, its folder made if missing.
  const fs::path dir = FreshDir("tokens");
  const std::string file = (dir / "made" / kTokenFileName).string();
  std::string why;
  for (const TokenEntry& entry : entries) {
    ASSERT_TRUE(KeepToken(file, entry.server, entry.name, entry.token, why)) << why;
  }
  EXPECT_EQ(ReadFile(file), FormatTokens(entries));
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadTokenFile(file).size(), 3u);
  EXPECT_EQ(TokenFileBeside("/home/u/.config/mipo/settings.ini"),
            "/home/u/.config/mipo/scores-tokens");
  fs::remove_all(dir);
}

TEST(CommandLine, TakesScoresNameAndDailyAndRefusesTheirMisuse) {
  struct Case {
    std::vector<const char*> args;
    Parsed parsed;
    const char* problem;  // a part of the message, for Bad
  };
  const Case cases[] = {
      {{"--scores", "http://h:1", "--name", "Mia Li"}, Parsed::Play, ""},
      {{"--scores=https://h/x/", "--name=a_b-c"}, Parsed::Play, ""},
      {{"--scores", "http://h:1"}, Parsed::Play, ""},  // the kept name, if there is one
      {{"--scores", "off"}, Parsed::Play, ""},
      {{"--daily"}, Parsed::Play, ""},
      {{"--daily=4", "--scores", "http://h"}, Parsed::Play, ""},
      {{"--scores"}, Parsed::Bad, "--scores needs a server's"},
      {{"--scores", "h:1"}, Parsed::Bad, "--scores needs a server's"},
      {{"--scores", "ftp://h"}, Parsed::Bad, "--scores needs a server's"},
      {{"--scores", "http://h", "--name", " Mia"}, Parsed::Bad, "--name needs 1 to 16"},
      {{"--scores", "http://h", "--name"}, Parsed::Bad, "--name needs 1 to 16"},
      {{"--scores", "http://h", "--name", "12345678901234567"}, Parsed::Bad, "--name"},
      {{"--name", "Mia"}, Parsed::Bad, "--name goes with --scores URL"},
      {{"--scores", "off", "--name", "Mia"}, Parsed::Bad, "--name goes with --scores URL"},
      {{"--daily=0"}, Parsed::Bad, "--daily=D needs a difficulty from 1 to 4"},
      {{"--daily=5"}, Parsed::Bad, "--daily=D"},
      {{"--daily="}, Parsed::Bad, "--daily=D"},
      {{"--dailyx"}, Parsed::Bad, "unknown option"},
      {{"--daily", "--replay", "x.replay"}, Parsed::Bad, "--replay plays a recording"},
      {{"--scores", "off", "--replay", "x.replay"}, Parsed::Bad, "--replay plays a recording"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("mipo")};
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    Options options;
    char problem[128];
    const Parsed parsed =
        ParseOptions(static_cast<int>(argv.size()), argv.data(), options, problem);
    std::string line;
    for (const char* arg : c.args) line += std::string(arg) + " ";
    EXPECT_EQ(parsed, c.parsed) << line;
    EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << line << ": " << problem;
  }
  Options options;
  char problem[128];
  const char* full[] = {"mipo", "--scores", "http://h:1/", "--name", "Mia", "--daily=3"};
  ASSERT_EQ(ParseOptions(6, const_cast<char**>(full), options, problem), Parsed::Play);
  EXPECT_STREQ(options.scoresServer, "http://h:1/");
  EXPECT_STREQ(options.scoresName, "Mia");
  EXPECT_FALSE(options.scoresOff);
  EXPECT_EQ(options.daily, 3);
}

// Sending is the player's choice: the settings file holds it only once made, --scores keeps it
// there and --scores off takes it back; a bad value is no server at all.
TEST(SettingsFile, KeepsTheHighScoreServerOnlyOnceChosen) {
  SettingsFile file;
  SettingsProblems problems;
  ParseSettings("mute = on\n", file, problems);
  EXPECT_EQ(FormatSettings(file).find("scores_"), std::string::npos);
  EXPECT_NE(FormatSettings(SettingsFile{}).find("# scores_send: on or off"), std::string::npos);
  EXPECT_FALSE(SendsScores(file.settings));

  ParseSettings("scores_server = http://h:1/\nscores_name = Mia Li\nscores_send = on\n", file,
                problems);
  EXPECT_EQ(problems.count, 0) << problems.first;
  EXPECT_EQ(file.settings.scoresServer, "http://h:1/");
  EXPECT_EQ(file.settings.scoresName, "Mia Li");
  EXPECT_TRUE(SendsScores(file.settings));
  SettingsFile again;
  ParseSettings(FormatSettings(file), again, problems);
  EXPECT_EQ(again.settings, file.settings);

  ParseSettings("scores_server = javascript:x\nscores_name = <b>\nscores_send = on\n", file,
                problems);
  EXPECT_EQ(problems.count, 2);
  EXPECT_EQ(file.settings.scoresServer, "");
  EXPECT_EQ(file.settings.scoresName, "");
  EXPECT_FALSE(SendsScores(file.settings)) << "on, but with nowhere to send";

  // The command line through the player's settings file.
  const fs::path dir = FreshDir("scores-options");
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  auto launchWith = [](std::vector<const char*> args, Player& player) {
    args.insert(args.begin(), "mipo");
    Options options;
    char problem[128];
    EXPECT_EQ(ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), options,
                           problem),
              Parsed::Play);
    LoadPlayer(player, options);
    const bool taken = TakeScoresOptions(player, options, problem);
    FinishSaving(player.saver);
    return taken ? std::string() : std::string(problem);
  };
  {
    Player player;
    EXPECT_NE(launchWith({"--scores", "http://h:1"}, player).find("--scores needs --name"),
              std::string::npos);
  }
  {
    Player player;
    EXPECT_EQ(launchWith({"--scores", "http://h:1", "--name", "Mia"}, player), "");
    EXPECT_TRUE(SendsScores(player.shown));
  }
  const std::string kept = ReadFile(dir / "mipo/settings.ini");
  EXPECT_NE(kept.find("\nscores_server = http://h:1\nscores_name = Mia\nscores_send = on\n"),
            std::string::npos)
      << kept;
  {
    Player player;
    EXPECT_EQ(launchWith({}, player), "");
    EXPECT_TRUE(SendsScores(player.shown)) << "kept for later launches";
    EXPECT_EQ(launchWith({"--scores", "off"}, player), "");
    EXPECT_FALSE(SendsScores(player.shown));
  }
  EXPECT_NE(ReadFile(dir / "mipo/settings.ini").find("\nscores_send = off\n"), std::string::npos);
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}

// With a server and a name set, the settings screen has a row that turns sending on and off,
// and the launch's sender hears of it at once; without them the page is as it always was.
TEST(SettingsScreen, TurnsSendingOnAndOffOnceAServerAndNameAreSet) {
  Settings settings;
  Screens screens;
  OpenScreen(screens, Page::Settings, false);
  PressOnScreens(screens, settings, 0, RawPress{0, 0});
  const int32_t plain = PageLineCount(screens);
  char text[64];
  for (int32_t line = 0; line < plain; ++line) {
    PageLine(screens, settings, line, text, sizeof text);
    EXPECT_EQ(std::string(text).find("Send"), std::string::npos) << text;
  }
  settings = Sending("http://h:1");
  settings.scoresSend = false;
  OpenScreen(screens, Page::Settings, false);
  PressOnScreens(screens, settings, 0, RawPress{0, 0});
  ASSERT_EQ(PageLineCount(screens), plain + 1);
  int32_t row = -1;
  for (int32_t line = 0; line < plain + 1; ++line) {
    PageLine(screens, settings, line, text, sizeof text);
    if (std::string(text) == "Send best runs  off") row = line;
  }
  ASSERT_GE(row, 0);
  for (int32_t i = 0; i < row; ++i) PressOnScreens(screens, settings, kKeyDown, RawPress{0, 0});
  ScreenOutcome outcome = PressOnScreens(screens, settings, kKeyZ, RawPress{0, 0});
  EXPECT_TRUE(outcome.changed);
  EXPECT_TRUE(settings.scoresSend);
  // The line after it still opens the keys page, and coming back lands on that line.
  PressOnScreens(screens, settings, kKeyDown, RawPress{0, 0});
  PressOnScreens(screens, settings, kKeyZ, RawPress{0, 0});
  EXPECT_EQ(screens.page, Page::Keys);
  PressOnScreens(screens, settings, kKeyX, RawPress{0, 0});
  EXPECT_EQ(screens.cursor, row + 1);

  Player player;
  std::atomic<bool> sendSwitch{false};
  player.sendSwitch = &sendSwitch;
  player.shown = Sending("http://h:1");
  player.shown.scoresSend = false;
  Settings chosen = player.shown;
  chosen.scoresSend = true;
  ChangePlayer(player, chosen);
  EXPECT_TRUE(sendSwitch);
  EXPECT_TRUE(player.file.settings.scoresSend);
  chosen.scoresSend = false;
  ChangePlayer(player, chosen);
  EXPECT_FALSE(sendSwitch);
}

TEST_F(Online, NothingIsSentOrQueuedUnlessTurnedOn) {
  Stub stub;
  Settings off = Sending(stub.Url());
  off.scoresSend = false;
  Settings nameless = Sending(stub.Url(), "");
  const Settings cases[] = {off, nameless, Settings{}};
  for (const Settings& settings : cases) {
    fs::remove_all(dir_ / kDataFolder);
    fs::create_directories(dir_ / kDataFolder);
    Play(Runs({300}), settings);
    // With a server and a name it is hooked up, for the settings screen to turn on.
    EXPECT_EQ(hooked_, &settings == &cases[0]);
    EXPECT_FALSE(Best().empty()) << "the run set a best";
    EXPECT_FALSE(fs::exists(Outbox()));
  }
  EXPECT_EQ(stub.Posts(), 0u);
  EXPECT_FALSE(fs::exists(tokens_));
}

TEST_F(Online, EachNewBestIsSentOnceWithTheTokenFromTheFirst) {
  Stub stub;
  const Settings settings = Sending(stub.Url() + "/");
  // The first run sets the best, the second does not beat it.
  const Replay first = Play(Runs({300, 120}), settings);
  ASSERT_EQ(first.runs.size(), 2u);
  ASSERT_EQ(stub.Posts(), 1u);
  Json post = stub.Post(0);
  EXPECT_EQ(post["name"], "Mia");
  // A first submission claims the name with a fresh token, kept before it is sent.
  const std::string token = post.value("token", "");
  EXPECT_TRUE(ValidToken(token)) << token;
  EXPECT_EQ(post["replay"], Best()) << "the session as it was saved when it set the best";
  EXPECT_NE(Best().find("# run 1 difficulty 1 score " + std::to_string(first.runs[0].score)),
            std::string::npos);
  EXPECT_TRUE(Listing(Outbox()).empty());
  EXPECT_EQ(ReadFile(tokens_), token + " " + stub.Url() + " Mia\n");
  struct stat info;
  ASSERT_EQ(stat(tokens_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A run short of the best sends nothing; one beyond it goes with the token.
  Play(Runs({100}), settings);
  EXPECT_EQ(stub.Posts(), 1u);
  const Replay third = Play(Runs({600}), settings);
  ASSERT_EQ(stub.Posts(), 2u);
  post = stub.Post(1);
  EXPECT_EQ(post["token"], token);
  EXPECT_EQ(post["replay"], Best());
  EXPECT_EQ(sent_, 1);
  EXPECT_TRUE(Listing(Outbox()).empty());
  EXPECT_EQ(third.runs.size(), 1u);
}

TEST_F(Online, AnUnreachableServerKeepsTheRunAndTheNextStartSendsIt) {
  const std::string dead = DeadUrl();
  testing::internal::CaptureStderr();
  Play(Runs({300}), Sending(dead));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not reach " + dead), std::string::npos) << said;
  EXPECT_NE(said.find("kept to send later"), std::string::npos) << said;
  EXPECT_LT(endMs_, 1000) << "nothing under way: the end does not wait";
  const std::vector<std::string> waiting = Listing(Outbox());
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(IsOutboxName(waiting[0])) << waiting[0];
  EXPECT_EQ(ReadFile(Outbox() / waiting[0]), Best());
  // The token the first claim proposes is kept even though the claim never arrived.
  EXPECT_TRUE(fs::exists(tokens_));

  // The next start, with the server up and no new best: the outbox goes first thing.
  Stub stub;
  Play(Runs({50}), Sending(stub.Url()));
  ASSERT_EQ(stub.Posts(), 1u);
  EXPECT_EQ(stub.Post(0)["replay"], Best());
  EXPECT_TRUE(Listing(Outbox()).empty());
}

// A server away for good: the outbox keeps the newest runs only, and leaves alone what is not
// one of its own.
TEST_F(Online, TheOutboxKeepsTheNewestRunsOnly) {
  ScoresSender sender;
  sender.outbox = Outbox().string();
  fs::create_directories(Outbox());
  WriteFile(Outbox() / "notes.txt", "mine");
  WriteFile(Outbox() / ".20261214-090000Z-0001.replay.AbC123", "half");
  for (size_t runs = 1; runs <= kMaxOutbox + 5; ++runs) {
    QueueRun(sender, "run " + std::to_string(runs), OutboxName("20261214-100000Z.replay", runs));
  }
  const std::vector<std::string> names = Listing(Outbox());
  ASSERT_EQ(names.size(), kMaxOutbox + 2);
  EXPECT_EQ(names[0], ".20261214-090000Z-0001.replay.AbC123");
  EXPECT_EQ(names[1], "20261214-100000Z-0006.replay");
  EXPECT_EQ(names[kMaxOutbox], "20261214-100000Z-0055.replay");
  EXPECT_EQ(names.back(), "notes.txt");
}

TEST_F(Online, AServerThatNeverAnswersHoldsUpTheEndOnlyAMoment) {
  Stub stub;
  stub.hang = true;
  Play(Runs({300}), Sending(stub.Url()), kFinishWaitMs);
  EXPECT_LT(endMs_, kFinishWaitMs + 500);
  EXPECT_EQ(Listing(Outbox()).size(), 1u) << "kept for the next start";
  EXPECT_EQ(sent_, 0);
}

// Every answer a server (or something posing as one) might give: only the server's own
// acceptance or a refusal for good removes the run, and only a proper token is ever kept.
TEST_F(Online, AnswersGoodBadAndHostileEndWellAndKeepOnlyProperTokens) {
  const std::string run1 = R"({"run": 1, "difficulty": 1, "score": 224, "place": 3})";
  const std::string accepted = R"({"runs": [)" + run1 + "]";
  struct Case {
    const char* name;
    int status;
    std::string body;
    Sent sent;
    const char* said;  // a part of the line on stderr
    bool tokenKept;
  };
  const Case cases[] = {
      {"accepted with a token", 200, accepted + R"(, "token": ")" + kToken + "\"}", Sent::Accepted,
       "score 224, difficulty 1, place 3 of all time", true},
      {"a duplicate", 200, accepted + R"(, "duplicate": true})", Sent::Accepted,
       "already had your run: score 224", false},
      {"not the player's best there", 200,
       R"({"runs": [{"difficulty": 2, "score": 5, "place": null, "daily_place": 1}]})",
       Sent::Accepted, "difficulty 2, not your best there, place 1 today", false},
      {"a replay that diverges", 422, R"({"error": "diverges at frame 600"})", Sent::Refused,
       "refused your run: diverges at frame 600", false},
      {"escapes in the reason", 400, "{\"error\": \"bad\\u001b[2J\\nreplay\"}", Sent::Refused,
       "refused your run: bad\\x1b[2J\\x0areplay", false},
      {"a taken name", 403, R"({"error": "the name Mia is taken: send its token"})", Sent::Refused,
       "taken", false},
      {"too large, from the server", 413, R"({"error": "a body is at most 1 MB"})", Sent::Refused,
       "at most 1 MB", false},
      // Only the server's own refusal, in its JSON, removes a run: a proxy's or a captive
      // portal's page with the same status leaves it for the next try.
      {"a proxy's 403", 403, "<html><body>Access denied by proxy</body></html>", Sent::Kept,
       "answered status 403: kept", false},
      {"a captive portal's 400", 400, "<html>Log in to the hotel wifi</html>", Sent::Kept,
       "status 400", false},
      {"too large, no body", 413, "", Sent::Kept, "status 413", false},
      {"JSON with no error", 403, R"({"message": "forbidden"})", Sent::Kept, "status 403", false},
      {"too often", 429, R"({"error": "slow down"})", Sent::Kept, "slow down", false},
      {"busy", 503, "", Sent::Kept, "status 503", false},
      {"a web page", 200, "<html>Welcome to the hotel wifi</html>", Sent::Kept, "not a high-score",
       false},
      {"a JSON array", 200, "[1, 2]", Sent::Kept, "not a high-score", false},
      {"no runs", 200, R"({"runs": []})", Sent::Kept, "not a high-score", false},
      {"a score in words", 200, R"({"runs": [{"difficulty": 1, "score": "lots"}]})", Sent::Kept,
       "not a high-score", false},
      {"a difficulty out of range", 200, R"({"runs": [{"difficulty": 9, "score": 1}]})", Sent::Kept,
       "not a high-score", false},
      {"huge", 200, std::string(3 << 20, ' ') + "{}", Sent::Kept, "not a high-score", false},
      {"deeply nested", 200, std::string(200000, '['), Sent::Kept, "not a high-score", false},
      {"a token that walks out of its file", 200, accepted + R"(, "token": "../../../etc/passwd"})",
       Sent::Accepted, "not 64 hexadecimal", false},
      {"a token with a line of its own", 200,
       accepted + R"(, "token": ")" + kToken + R"(\nhttp://evil.example x"})", Sent::Accepted,
       "not 64 hexadecimal", false},
      {"a token in capitals", 200, accepted + R"(, "token": ")" + std::string(64, 'C') + "\"}",
       Sent::Accepted, "not 64 hexadecimal", false},
      {"a token as a number", 200, accepted + R"(, "token": 12345})", Sent::Accepted,
       "not 64 hexadecimal", false},
      {"not found", 404, "nothing here", Sent::Kept, "answered status 404", false},
      {"a redirect", 302, "", Sent::Kept, "status 302", false},
  };
  Stub stub;
  ScoresSender sender;
  SendAsMia(sender, stub.Url());
  const std::string replay = ReadFile(fs::path(MIPO_SOURCE_DIR) / "tests/replays/two-runs.replay");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tokens_);
    stub.status = c.status;
    stub.body = c.body;
    const std::string file = (Outbox() / "20261214-100000Z-1.replay").string();
    WriteFile(file, replay);
    testing::internal::CaptureStderr();
    const Sent sent = SendQueued(sender, file);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(fs::exists(file), c.sent == Sent::Kept);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_LT(said.size(), 600u);
    // The token proposed is kept before sending; only a proper token from the server
    // replaces it.
    const std::string proposed = stub.Post(stub.Posts() - 1).value("token", "");
    EXPECT_TRUE(ValidToken(proposed)) << proposed;
    EXPECT_EQ(ReadFile(tokens_), (c.tokenKept ? kToken : proposed) + " " + stub.Url() + " Mia\n");
  }
  // The request is the API's: the name, the replay's whole text, and a kept token.
  const Json last = stub.Post(stub.Posts() - 1);
  EXPECT_EQ(last["name"], "Mia");
  EXPECT_EQ(last["replay"], replay);
  EXPECT_TRUE(last.contains("token"));
  WriteFile(tokens_, kToken + " " + stub.Url() + " Mia\n");
  WriteFile(Outbox() / "a.replay", replay);
  SendQueued(sender, (Outbox() / "a.replay").string());
  EXPECT_EQ(stub.Post(stub.Posts() - 1)["token"], kToken);
}

// A best whose run cannot be queued (the outbox folder blocked, a full disk) is not kept as the
// high score either: kept, it would never be sent. The next best tries again.
TEST_F(Online, ABestThatCannotBeQueuedIsNotKept) {
  const std::string dead = DeadUrl();
  WriteFile(Outbox(), "a file where the folder goes");
  testing::internal::CaptureStderr();
  Play(Runs({300}), Sending(dead));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot queue the run"), std::string::npos) << said;
  EXPECT_NE(said.find("cannot save the high score"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(dir_ / kDataFolder / kHighScoreName));
  EXPECT_EQ(Best(), "");
  fs::remove(Outbox());
  testing::internal::CaptureStderr();
  const Replay played = Play(Runs({300}), Sending(dead));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(played.runs.size(), 1u);
  int32_t score = 0;
  ASSERT_TRUE(ReadHighScore((dir_ / kDataFolder / kHighScoreName).c_str(), score));
  EXPECT_EQ(score, played.runs[0].score);
  ASSERT_EQ(Listing(Outbox()).size(), 1u);
  EXPECT_EQ(ReadFile(Outbox() / Listing(Outbox())[0]), Best());
}

// A first claim goes only with a token already kept: with the token file read-only the run
// waits in the outbox, unsent, and the file is left as it was; once it can be kept, the claim
// goes and the file gains that one line.
TEST_F(Online, AClaimWaitsUntilItsTokenIsKept) {
  Stub stub;
  ScoresSender sender;
  SendAsMia(sender, stub.Url());
  fs::create_directories(fs::path(tokens_).parent_path());
  const std::string other = kToken + " http://other.example Mia\n";
  WriteFile(tokens_, other);
  chmod(tokens_.c_str(), 0444);
  const std::string file = (Outbox() / "20261214-100000Z-0001.replay").string();
  WriteFile(file, ReadFile(fs::path(MIPO_SOURCE_DIR) / "tests/replays/two-runs.replay"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendQueued(sender, file), Sent::Kept);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("read-only"), std::string::npos) << said;
  EXPECT_EQ(stub.Posts(), 0u);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(ReadFile(tokens_), other);

  chmod(tokens_.c_str(), 0600);
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendQueued(sender, file), Sent::Accepted);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(stub.Posts(), 1u);
  const std::string token = stub.Post(0).value("token", "");
  EXPECT_EQ(ReadFile(tokens_), other + token + " " + stub.Url() + " Mia\n");
}

TEST_F(Online, DailyPlaysTheServersSeedAndOtherwiseAsUsual) {
  Stub stub;
  uint32_t seed = 0;
  ASSERT_TRUE(DailySeed(ScoresOf(Sending(stub.Url())), 2, seed));
  EXPECT_EQ(seed, 4000000000u);
  ASSERT_TRUE(DailySeed(ScoresOf(Sending(stub.Url())), 1, seed));
  EXPECT_EQ(seed, 123u);
  // The session plays it and the replay says so, for the server to match against its day.
  EXPECT_EQ(Play(Runs({60}), Settings{}, 10000, seed).seed, 123u);

  // No server, no answer, or no good answer: no seed.
  Settings noServer;
  EXPECT_FALSE(DailySeed(ScoresOf(noServer), 1, seed));
  EXPECT_FALSE(DailySeed(ScoresOf(Sending(DeadUrl())), 1, seed));
  const char* bad[] = {
      "",
      "[]",
      "not json",
      R"({"seeds": {"1": -1}})",
      R"({"seeds": {"1": 4294967296}})",
      R"({"seeds": {"1": "123"}})",
      R"({"seeds": [123]})",
      R"({"seeds": {"2": 5}})",
      R"({"seeds": {"1": 1.5}})",
  };
  for (const char* answer : bad) {
    SCOPED_TRACE(answer);
    stub.daily = answer;
    EXPECT_FALSE(DailySeed(ScoresOf(Sending(stub.Url())), 1, seed));
  }
  stub.daily = R"({"seeds": {"1": 7}})";
  stub.status = 500;
  EXPECT_FALSE(DailySeed(ScoresOf(Sending(stub.Url())), 1, seed));
  stub.status = 0;
  EXPECT_TRUE(DailySeed(ScoresOf(Sending(stub.Url())), 1, seed));
  EXPECT_EQ(seed, 7u);

  // A server that never answers holds the start up for the short wait only.
  stub.hang = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DailySeed(ScoresOf(Sending(stub.Url())), 1, seed, 500));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

}  // namespace

#ifdef MIPO_SCORES_SERVER
namespace {

// The real server on a free port of 127.0.0.1, with a database of its own in `dir`.
class RealServer {
 public:
  explicit RealServer(const fs::path& dir) {
    int out[2];
    if (pipe(out) != 0) return;
    const std::string db = (dir / "scores.sqlite").string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(MIPO_SCORES_SERVER, MIPO_SCORES_SERVER, "--db", db.c_str(), "--listen", "127.0.0.1:0",
            "--rate", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // "listening on http://127.0.0.1:PORT"
    std::string line;
    char c = 0;
    while (line.size() < 200 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const size_t at = line.find("http://");
    if (at != std::string::npos) url_ = line.substr(at);
  }
  ~RealServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

}  // namespace

// The game against the real server: its best goes once, verified there to the score played,
// and the name's token the game kept is the one the server holds.
TEST_F(Online, TheRealServerTakesTheBestOnceAndKnowsTheNameByItsToken) {
  RealServer server(dir_);
  ASSERT_FALSE(server.Url().empty());
  const Settings settings = Sending(server.Url());
  const Replay first = Play(Runs({300, 120}), settings);
  ASSERT_EQ(first.runs.size(), 2u);
  EXPECT_EQ(sent_, 1);
  EXPECT_TRUE(Listing(Outbox()).empty());
  const std::string token = FindToken(ReadTokenFile(tokens_), server.Url(), "Mia");
  EXPECT_TRUE(ValidToken(token)) << token;

  httplib::Client client(server.Url());
  const auto board = client.Get("/api/v1/boards/all/1");
  ASSERT_TRUE(board);
  const Json entries = Json::parse(board->body)["entries"];
  ASSERT_EQ(entries.size(), 1u) << board->body;
  EXPECT_EQ(entries[0]["name"], "Mia");
  EXPECT_EQ(entries[0]["score"], first.runs[0].score);

  // A later best goes with the kept token and is taken; another game under the same name,
  // without it, is refused and drops its run.
  Play(Runs({600}), settings);
  EXPECT_EQ(sent_, 1);
  fs::remove(tokens_);
  testing::internal::CaptureStderr();
  Play(Runs({900}), settings);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sent_, 0);
  EXPECT_NE(said.find("is taken"), std::string::npos) << said;
  EXPECT_TRUE(Listing(Outbox()).empty());
}
#endif
