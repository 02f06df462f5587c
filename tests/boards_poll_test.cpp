// The Online screen's link looked at from the frame step (the page's, here over the desktop's
// libcurl side of the seam): answers come only by looking, a request of a screen since closed
// never blocks the next, a server that is not there says so, and a ticket's first claim of a
// name goes to the server only once the driver's storage has kept its token (never when it
// cannot).
#include "shell/online/boards_poll.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shell/online/scores.h"
#include "tests/support.h"

namespace {

using Json = nlohmann::json;

// Tickets and one board, with every ticket request kept.
struct TicketStub {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex lock;
  std::vector<Json> asks;

  TicketStub() {
    server.Post(
        "/api/v1/tickets", [this](const httplib::Request& request, httplib::Response& reply) {
          std::lock_guard<std::mutex> hold(lock);
          asks.push_back(Json::parse(request.body, nullptr, false));
          reply.set_content(
              R"({"ticket": "0123456789abcdef0123456789abcdef", "seed": 77, "difficulty": 1})",
              "application/json");
        });
    server.Get("/api/v1/boards/daily/1", [](const httplib::Request&, httplib::Response& reply) {
      reply.set_content(R"({"entries": [{"name": "Mia", "score": 12}]})", "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~TicketStub() {
    server.stop();
    thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  size_t Asks() {
    std::lock_guard<std::mutex> hold(lock);
    return asks.size();
  }
};

std::atomic<int32_t> keeps{0};
std::atomic<Kept> keptNow{Kept::Waiting};
int32_t Keep() { return ++keeps; }
Kept KeptNow(int32_t keeping) { return keeping == keeps ? keptNow.load() : Kept::Waiting; }

OnlineAsk Request(Ask what, const std::string& server, const char* name) {
  OnlineAsk request{};
  request.what = what;
  request.board = BoardKind::Daily;
  request.difficulty = 1;
  std::snprintf(request.server, sizeof request.server, "%s", server.c_str());
  std::snprintf(request.name, sizeof request.name, "%s", name);
  return request;
}

// Looks for the answer as frames would, for up to `ms`.
bool TakeWithin(const OnlineLink& link, OnlineAnswer& answer, int32_t ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (link.take(link.context, answer)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

TEST(BoardsPoll, AnswersComeByLookingAndAClosedScreensRequestNeverBlocksTheNext) {
  TicketStub stub;
  BoardsPoll poll;
  const OnlineLink link = LinkOf(poll);
  ASSERT_TRUE(link.ask(link.context, Request(Ask::Board, stub.Url(), "Mia")));
  EXPECT_FALSE(link.ask(link.context, Request(Ask::Board, stub.Url(), "Mia")))
      << "one request at a time";
  // Left unlooked at (its screen closed): asking again moves it on, and the next request goes
  // once it has ended.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool asked = false;
  while (!asked && std::chrono::steady_clock::now() < until) {
    asked = link.ask(link.context, Request(Ask::Board, stub.Url(), "Mia"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(asked);
  OnlineAnswer answer{};
  ASSERT_TRUE(TakeWithin(link, answer, 10000));
  EXPECT_TRUE(answer.ok) << answer.why;
  EXPECT_EQ(answer.place, 1);
  EXPECT_EQ(answer.placeScore, 12);
  EXPECT_FALSE(link.take(link.context, answer)) << "an answer is taken once";

  const std::string closed = DeadUrl();
  ASSERT_TRUE(link.ask(link.context, Request(Ask::Daily, closed, "")));
  ASSERT_TRUE(TakeWithin(link, answer, 10000));
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(std::string(answer.why).find("could not reach the server"), std::string::npos)
      << answer.why;
}

TEST(BoardsPoll, AFirstClaimGoesOnlyOnceItsTokenIsKept) {
  const std::filesystem::path dir = FreshDir("boards-poll");
  TicketStub stub;
  BoardsPoll poll;
  poll.tokenFile = (dir / kTokenFileName).string();
  poll.keep = Keep;
  poll.kept = KeptNow;
  const OnlineLink link = LinkOf(poll);
  struct Case {
    const char* name;
    Kept storage;
    bool asked;  // the server hears of the claim
  };
  const Case cases[] = {{"Mia", Kept::Kept, true}, {"Rex", Kept::Lost, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keeps = 0;
    keptNow = Kept::Waiting;
    const size_t before = stub.Asks();
    ASSERT_TRUE(link.ask(link.context, Request(Ask::Ticket, stub.Url(), c.name)));
    const std::string token = FindToken(ReadTokenFile(poll.tokenFile), stub.Url(), c.name);
    EXPECT_TRUE(ValidToken(token)) << "made and written before anything is sent";
    EXPECT_EQ(keeps, 1);
    OnlineAnswer answer{};
    EXPECT_FALSE(TakeWithin(link, answer, 300)) << "waiting for the storage";
    EXPECT_EQ(stub.Asks(), before) << "nothing sent while the token is not kept";
    keptNow = c.storage;
    ASSERT_TRUE(TakeWithin(link, answer, 10000));
    EXPECT_EQ(answer.ok, c.asked) << answer.why;
    ASSERT_EQ(stub.Asks(), before + (c.asked ? 1 : 0));
    EXPECT_EQ(FindToken(ReadTokenFile(poll.tokenFile), stub.Url(), c.name), c.asked ? token : "")
        << "a token storage could not keep is taken back, never to be sent";
    if (c.asked) {
      EXPECT_EQ(stub.asks.back().value("token", ""), token);
      EXPECT_STREQ(answer.ticket, "0123456789abcdef0123456789abcdef");
      EXPECT_EQ(answer.seed, 77u);
    }
  }
  // A token already kept goes at once, with no wait for the storage.
  keeps = 0;
  keptNow = Kept::Waiting;
  ASSERT_TRUE(link.ask(link.context, Request(Ask::Ticket, stub.Url(), "Mia")));
  OnlineAnswer answer{};
  ASSERT_TRUE(TakeWithin(link, answer, 10000));
  EXPECT_TRUE(answer.ok) << answer.why;
  EXPECT_EQ(keeps, 0);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}
