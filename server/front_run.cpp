// The front's socket and its loop.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/front_state.h"

Front::Front(const FrontOptions& options, FrontHandler handler, FrontGate gate, FrontLog log)
    : state_(
          std::make_unique<State>(options, std::move(handler), std::move(gate), std::move(log))) {}

Front::~Front() {
  State& s = *state_;
  s.pool.reset();  // its threads may wake the front until they are gone
  for (const auto& [id, c] : s.conns) close(c.fd);
  if (s.listenFd >= 0) close(s.listenFd);
  if (s.epollFd >= 0) close(s.epollFd);
  if (s.wakeFd >= 0) close(s.wakeFd);
}

void Front::Stop() {
  // The flag goes up before the wake, so the loop sees it on the turn the wake starts.
  state_->stop = true;
  state_->Wake();
}

int32_t Front::Listen(std::string& error) {
  State& s = *state_;
  // Made here, before any other thread may call Stop.
  s.epollFd = epoll_create1(EPOLL_CLOEXEC);
  s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (s.epollFd < 0 || s.wakeFd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  std::string host = s.options.host;
  // An IPv6 host may come in brackets, which getaddrinfo does not take: "[::1]" becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(s.options.port);
  if (const int failed = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); failed != 0) {
    error = gai_strerror(failed);
    return -1;
  }
  const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  // SO_REUSEADDR lets a restarted server bind while old connections on the port are still in
  // TIME_WAIT.
  const bool bound = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                     bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, 4096) == 0;
  freeaddrinfo(found);
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  if (!bound || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
    // Read before close, which may change errno.
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  // Accepted sockets take it from here: an answer goes out without waiting for an ACK.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  s.listenFd = fd;
  return local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

bool Front::Run() {
  State& s = *state_;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeId;
  epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.wakeFd, &event);
  event.data.u64 = kListenId;
  if (epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.listenFd, &event) != 0) return false;
  epoll_event events[256];
  for (;;) {
    int64_t now = NowMs();
    const int64_t next = s.deadlines.empty() ? now + 1000 : s.deadlines.begin()->first;
    // Sleeps until the nearest deadline, within 0 and 1000 ms: one 300 ms off gives 300, one
    // already past gives 0, one 5 s off gives 1000.
    const int wait = static_cast<int>(std::clamp<int64_t>(next - now, 0, 1000));
    const int n = epoll_wait(s.epollFd, events, 256, s.pausedUntil != 0 ? 100 : wait);
    // An interrupted wait leaves n at -1: the loop over events is skipped and the rest of the turn
    // still runs.
    if (n < 0 && errno != EINTR) return false;
    now = NowMs();
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == kListenId) {
        if (!s.Accept(now)) {
          // The listening socket is watched level-triggered, so with connections still pending
          // epoll would report it again at once and the loop would spin; it is taken out for 100
          // ms.
          epoll_ctl(s.epollFd, EPOLL_CTL_DEL, s.listenFd, nullptr);
          s.pausedUntil = now + 100;
        }
        continue;
      }
      if (id == kWakeId) {
        uint64_t count = 0;
        // Reading sets the eventfd's counter back to 0; left unread, it would end each epoll_wait
        // at once.
        [[maybe_unused]] const ssize_t got = read(s.wakeFd, &count, sizeof count);
        continue;
      }
      const auto it = s.conns.find(id);
      // An event handled earlier in this batch may have closed this connection, so each is looked
      // up by id.
      if (it == s.conns.end()) continue;
      Conn& c = it->second;
      // A connection in Busy has its request with the pool, so its events are passed over.
      if (c.phase == Phase::Write) {
        s.Flush(id, c, now);
      } else if (c.phase != Phase::Busy) {
        s.Read(id, c, now);
      }
    }
    // Once stopping, the listening socket is not put back.
    if (s.pausedUntil != 0 && now >= s.pausedUntil && !s.stopping) {
      s.pausedUntil = 0;
      event.data.u64 = kListenId;
      epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.listenFd, &event);
    }
    s.TakeAnswers(now);
    s.Expire(now);
    if (s.stop && !s.stopping) s.BeginStop();
    // Stopping is over only when the last connection is gone.
    if (s.stopping && s.conns.empty()) return true;
  }
}
