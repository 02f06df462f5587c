#include "server/front.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/front_pool.h"
#include "server/front_state.h"
#include "server/rate_limit.h"

namespace {

// Bodies read or waiting for a thread, all connections together: a flood of them within the
// caps still cannot take more memory than this.
constexpr size_t kBodyBudget = size_t{64} << 20;
// What a refused client still sends is read and dropped this long, or this much, before the
// close.
constexpr int64_t kDrainMs = 1000;
constexpr size_t kDrainBytes = 256 << 10;

}  // namespace

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

std::string PeerText(const sockaddr_storage& peer, int32_t& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET) {
    const auto* four = reinterpret_cast<const sockaddr_in*>(&peer);
    inet_ntop(AF_INET, &four->sin_addr, text, sizeof text);
    port = ntohs(four->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    const auto* six = reinterpret_cast<const sockaddr_in6*>(&peer);
    inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
    port = ntohs(six->sin6_port);
  }
  const std::string address = text;
  // A mapped IPv4 address is logged and limited as the IPv4 one it is.
  return address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos
             ? address.substr(7)
             : address;
}

}  // namespace

namespace {

void TurnAway(int fd) {
  const std::string answer = FrontAnswer(503, "too many connections: try again later");
  [[maybe_unused]] const ssize_t n = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  close(fd);
}

}  // namespace

Front::State::State(const FrontOptions& o, FrontHandler handler, FrontGate g, FrontLog l)
    : options(o),
      gate(std::move(g)),
      log(std::move(l)),
      pool(std::make_unique<FrontPool>(o.threads, std::move(handler), [this] { Wake(); })) {}

std::string FrontAnswer(int status, const std::string& line) {
  std::string escaped;
  for (const char c : line) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  const std::string body = "{\"error\":\"" + escaped + "\"}";
  static constexpr std::pair<int, const char*> kReasons[] = {
      {400, "Bad Request"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {411, "Length Required"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {417, "Expectation Failed"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {500, "Internal Server Error"},
      {503, "Service Unavailable"},
      {505, "HTTP Version Not Supported"},
  };
  const char* reason = "Refused";
  for (const auto& [code, text] : kReasons) {
    if (code == status) reason = text;
  }
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

void Front::State::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
}

void Front::State::Watch(uint64_t id, Conn& c, uint32_t events) {
  if (events == c.watched) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  const int op = c.watched == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
  epoll_ctl(epollFd, op, c.fd, &event);
  c.watched = events;
}

void Front::State::SetDeadline(uint64_t id, Conn& c, int64_t when) {
  if (c.deadline != 0) deadlines.erase({c.deadline, id});
  c.deadline = when;
  if (when != 0) deadlines.insert({when, id});
}

void Front::State::SetWaiting(uint64_t id, Conn& c, bool on, int64_t now) {
  waiting.erase({c.since, id});
  if (on) {
    c.since = now;
    waiting.insert({now, id});
  }
}

void Front::State::Close(uint64_t id) {
  const auto it = conns.find(id);
  if (it == conns.end()) return;
  Conn& c = it->second;
  SetDeadline(id, c, 0);
  waiting.erase({c.since, id});
  bodies -= c.reserved;
  std::vector<uint64_t>& mine = byKey[c.key];
  mine.erase(std::find(mine.begin(), mine.end(), id));
  if (mine.empty()) byKey.erase(c.key);
  close(c.fd);
  conns.erase(it);
}

// The connection waiting longest on its client, of them all or of `among`.
bool Front::State::EvictOldest(const std::vector<uint64_t>* among) {
  uint64_t oldest = 0;
  int64_t since = 0;
  if (among == nullptr) {
    if (waiting.empty()) return false;
    oldest = waiting.begin()->second;
  } else {
    for (const uint64_t id : *among) {
      const Conn& c = conns[id];
      const bool evictable =
          c.phase == Phase::Head || c.phase == Phase::Body || c.phase == Phase::Drain;
      if (evictable && (oldest == 0 || c.since < since)) {
        oldest = id;
        since = c.since;
      }
    }
    if (oldest == 0) return false;
  }
  Close(oldest);
  return true;
}

bool Front::State::Accept(int64_t now) {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const int fd =
        accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors: the oldest waiting connection makes room, else the new one waits.
      if (errno == EMFILE || errno == ENFILE) {
        if (EvictOldest(nullptr)) continue;
        return false;
      }
      return true;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Conn c;
    c.fd = fd;
    c.address = PeerText(peer, c.port);
    c.key = AddressKey(c.address);
    const auto mine = byKey.find(c.key);
    if (mine != byKey.end() && static_cast<int32_t>(mine->second.size()) >= options.perAddress &&
        !EvictOldest(&mine->second)) {
      TurnAway(fd);
      continue;
    }
    if (static_cast<int32_t>(conns.size()) >= options.connections && !EvictOldest(nullptr)) {
      TurnAway(fd);
      continue;
    }
    const uint64_t id = ++serial;
    byKey[c.key].push_back(id);
    Conn& kept = conns.emplace(id, std::move(c)).first->second;
    SetWaiting(id, kept, true, now);
    SetDeadline(id, kept, now + options.headSeconds * 1000);
    Watch(id, kept, EPOLLIN | EPOLLRDHUP);
  }
}

// The front's own answer, and the connection closed after it.
void Front::State::Refuse(uint64_t id, Conn& c, int status, const std::string& line, int64_t now) {
  log(c.address, c.head, status, line);
  c.close = true;
  StartWrite(id, c, FrontAnswer(status, line), now);
}

void Front::State::StartWrite(uint64_t id, Conn& c, std::string answer, int64_t now) {
  c.out = std::move(answer);
  c.sent = 0;
  c.phase = Phase::Write;
  SetWaiting(id, c, false, now);
  SetDeadline(id, c, now + options.bodySeconds * 1000);
  Flush(id, c, now);
}

void Front::State::Flush(uint64_t id, Conn& c, int64_t now) {
  while (c.sent < c.out.size()) {
    const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      Watch(id, c, EPOLLOUT);
      return;
    } else {
      Close(id);
      return;
    }
  }
  c.out.clear();
  if (c.close || stopping) {
    // What the client still sends is read and dropped a moment, so the answer is not lost
    // to the reset a close amid its bytes would send.
    shutdown(c.fd, SHUT_WR);
    c.phase = Phase::Drain;
    c.in.clear();
    SetWaiting(id, c, true, now);
    SetDeadline(id, c, now + kDrainMs);
    Watch(id, c, EPOLLIN | EPOLLRDHUP);
    return;
  }
  c.phase = Phase::Head;
  c.head = Head();
  SetWaiting(id, c, true, now);
  SetDeadline(id, c, now + options.headSeconds * 1000);
  Watch(id, c, EPOLLIN | EPOLLRDHUP);
  Advance(id, c, now);  // a request sent behind the last may be here already
}

void Front::State::Advance(uint64_t id, Conn& c, int64_t now) {
  if (c.phase == Phase::Head) {
    // Blank lines before a request are allowed, and left out.
    size_t blank = 0;
    while (blank + 1 < c.in.size() && c.in[blank] == '\r' && c.in[blank + 1] == '\n') {
      blank += 2;
    }
    c.in.erase(0, blank);
    // Only what came since the last look is searched for the blank line: a header sent a byte
    // at a time costs no more than one sent whole.
    const size_t from = c.scanned > 3 + blank ? c.scanned - 3 - blank : 0;
    c.scanned = c.in.size();
    if (c.in.size() < kMaxHead && c.in.find("\r\n\r\n", from) == std::string::npos) return;
    const HeadResult read = ReadHead(c.in.data(), c.in.size(), options.maxBody, c.head);
    if (read.state == HeadState::Partial) return;
    if (read.state == HeadState::Refused) {
      Refuse(id, c, read.status, read.line, now);
      return;
    }
    std::string line;
    if (const int status = gate(c.head, c.address, line); status != 0) {
      Refuse(id, c, status, line, now);
      return;
    }
    if (bodies + c.head.length > kBodyBudget) {
      Refuse(id, c, 503, "the server is busy: try again later", now);
      return;
    }
    c.reserved = c.head.length;
    bodies += c.reserved;
    c.phase = Phase::Body;
    SetDeadline(id, c, now + options.bodySeconds * 1000);
    if (c.head.expect && c.in.size() < c.head.end + c.head.length) {
      static constexpr char kGoOn[] = "HTTP/1.1 100 Continue\r\n\r\n";
      [[maybe_unused]] const ssize_t n = send(c.fd, kGoOn, sizeof kGoOn - 1, MSG_NOSIGNAL);
    }
  }
  if (c.phase != Phase::Body || c.in.size() < c.head.end + c.head.length) return;
  if (pool->Waiting() >= static_cast<size_t>(options.queue)) {
    Refuse(id, c, 503, "the server is busy: try again later", now);
    return;
  }
  FrontRequest request;
  request.bytes = c.head.kept + c.in.substr(c.head.end, c.head.length);
  c.in.erase(0, c.head.end + c.head.length);
  c.scanned = 0;
  request.address = c.address;
  request.port = c.port;
  request.close = c.head.close || stopping;
  c.close = request.close;
  c.phase = Phase::Busy;
  SetWaiting(id, c, false, now);
  SetDeadline(id, c, 0);
  Watch(id, c, 0);
  pool->Add(id, std::move(request));
}

void Front::State::Read(uint64_t id, Conn& c, int64_t now) {
  char buffer[65536];
  for (;;) {
    // No more than the request needs: the rest stays with the kernel until it is wanted.
    const size_t want = c.phase == Phase::Head   ? kMaxHead
                        : c.phase == Phase::Body ? c.head.end + c.head.length
                                                 : c.in.size() + sizeof buffer;
    if (c.in.size() >= want) return;
    const ssize_t n = recv(c.fd, buffer, std::min(sizeof buffer, want - c.in.size()), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      Close(id);
      return;
    }
    if (n < 0) return;
    if (c.phase == Phase::Drain) continue;
    c.in.append(buffer, static_cast<size_t>(n));
    Advance(id, c, now);
    if (c.phase != Phase::Head && c.phase != Phase::Body) return;
  }
}

void Front::State::Expire(int64_t now) {
  while (!deadlines.empty() && deadlines.begin()->first <= now) {
    const uint64_t id = deadlines.begin()->second;
    Conn& c = conns[id];
    if (c.phase == Phase::Head && !c.in.empty()) {
      // Said before the close, whether or not the client reads it.
      const std::string answer = FrontAnswer(408, "the request took too long");
      [[maybe_unused]] const ssize_t n = send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    Close(id);
  }
}

void Front::State::TakeAnswers(int64_t now) {
  for (FrontPool::Answered& done : pool->Take()) {
    const auto it = conns.find(done.id);
    if (it == conns.end()) continue;
    Conn& c = it->second;
    bodies -= c.reserved;
    c.reserved = 0;
    c.close = c.close || done.close;
    StartWrite(done.id, c, std::move(done.answer), now);
  }
}

void Front::State::BeginStop() {
  stopping = true;
  epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
  close(listenFd);
  listenFd = -1;
  // What is in hand is answered; a request not read whole yet is not in hand.
  std::vector<uint64_t> idle;
  for (const auto& [id, c] : conns) {
    if (c.phase != Phase::Busy && c.phase != Phase::Write) idle.push_back(id);
  }
  for (const uint64_t id : idle) Close(id);
}
