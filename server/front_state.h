// What the front keeps of its connections (front.cpp and front_run.cpp only).
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/front.h"
#include "server/front_head.h"
#include "server/front_pool.h"

enum class Phase { Head, Body, Busy, Write, Drain };

struct Conn {
  int fd = -1;
  std::string address;
  int32_t port = 0;
  std::string key;  // what it is limited under
  Phase phase = Phase::Head;
  std::string in;
  size_t scanned = 0;  // of `in`, searched for the header's end
  std::string out;
  size_t sent = 0;
  int64_t since = 0;     // waiting on the client since, ms: the oldest is evicted first
  int64_t deadline = 0;  // ms; 0: none
  uint32_t watched = 0;
  bool close = false;
  size_t reserved = 0;  // of the bodies' budget
  Head head;
};

int64_t NowMs();

inline constexpr uint64_t kListenId = 0;
inline constexpr uint64_t kWakeId = 1;

struct Front::State {
  FrontOptions options;
  FrontGate gate;
  FrontLog log;
  int listenFd = -1;
  int epollFd = -1;
  int wakeFd = -1;
  std::atomic<bool> stop{false};
  bool stopping = false;
  int64_t pausedUntil = 0;  // not accepting until then, out of descriptors
  uint64_t serial = 1;      // ids 0 and 1 are the listening socket's and the wake's
  std::unordered_map<uint64_t, Conn> conns;
  std::unordered_map<std::string, std::vector<uint64_t>> byKey;
  std::set<std::pair<int64_t, uint64_t>> waiting;    // (since, id) of those waiting on clients
  std::set<std::pair<int64_t, uint64_t>> deadlines;  // (deadline, id)
  size_t bodies = 0;
  std::unique_ptr<FrontPool> pool;

  State(const FrontOptions& o, FrontHandler handler, FrontGate g, FrontLog l);
  void Wake();
  void Watch(uint64_t id, Conn& c, uint32_t events);
  void SetDeadline(uint64_t id, Conn& c, int64_t when);
  void SetWaiting(uint64_t id, Conn& c, bool on, int64_t now);
  void Close(uint64_t id);
  bool EvictOldest(const std::vector<uint64_t>* among);
  // False when out of descriptors with none to free.
  bool Accept(int64_t now);
  void Refuse(uint64_t id, Conn& c, int status, const std::string& line, int64_t now);
  void StartWrite(uint64_t id, Conn& c, std::string answer, int64_t now);
  void Flush(uint64_t id, Conn& c, int64_t now);
  void Advance(uint64_t id, Conn& c, int64_t now);
  void Read(uint64_t id, Conn& c, int64_t now);
  void Expire(int64_t now);
  void TakeAnswers(int64_t now);
  void BeginStop();
};
