// The server's front: one thread that accepts connections and does all their reading and
// writing with deadlines that bytes do not stretch, and hands each request, read whole and
// vetted, to a few threads that answer it in memory. A connection waiting on its client holds
// no thread, so idle and slow ones cost a little memory each, within caps on how many are open
// in all and from one address; the oldest waiting one makes room for a newcomer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/front_head.h"

struct FrontOptions {
  std::string host = "127.0.0.1";
  int32_t port = 8080;
  int32_t headSeconds = 5;     // a request's header block, from the connection or last answer
  int32_t bodySeconds = 10;    // its body once the header is in; and writing an answer
  int32_t connections = 1000;  // open at once
  int32_t perAddress = 32;     // open at once from one address (an IPv6 /64)
  int32_t threads = 16;        // answering requests
  int32_t queue = 16;          // requests read whole and waiting for a thread; beyond: 503
  size_t maxBody = 1 << 20;
};

struct FrontRequest {
  std::string bytes;    // the header block as kept, and the body
  std::string address;  // the client's
  int32_t port = 0;
  bool close = false;  // the connection closes after the answer
};

// Answers a request on one of the threads: the answer's bytes; `close` may be set.
using FrontHandler = std::function<std::string(const FrontRequest&, bool& close)>;
// Before any of a body is read: 0 to go on, else the status to refuse with and its line.
using FrontGate = std::function<int(const Head&, const std::string& address, std::string& line)>;
// A request the front answered itself: the log's line for it.
using FrontLog = std::function<void(const std::string& address, const Head& head, int status,
                                    const std::string& line)>;

class Front {
 public:
  Front(const FrontOptions& options, FrontHandler handler, FrontGate gate, FrontLog log);
  ~Front();
  // Opens the listening socket; the port it got (the one asked, or a free one for 0), or -1.
  int32_t Listen(std::string& error);
  // Serves until Stop, then answers what it has in hand; false when serving failed.
  bool Run();
  // From any thread, signals' included.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The JSON answer the front gives itself: `status` with {"error": line}, and the connection
// closed.
std::string FrontAnswer(int status, const std::string& line);
