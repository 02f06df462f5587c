/*
 * Runs handler_ on a fixed set of threads: Add queues a request, Work answers it outside the lock
 * and stores the answer, and wake_ tells the owner to collect with Take. One mutex guards both
 * lists and ending_.
 */
#include "server/front_pool.h"

#include <utility>

FrontPool::FrontPool(int32_t threads, FrontHandler handler, std::function<void()> wake)
    : handler_(std::move(handler)), wake_(std::move(wake)) {
  for (int32_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

FrontPool::~FrontPool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  more_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FrontPool::Add(uint64_t id, FrontRequest request) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.emplace_back(id, std::move(request));
  }
  more_.notify_one();
}

size_t FrontPool::Waiting() {
  std::lock_guard<std::mutex> hold(lock_);
  return jobs_.size();
}

std::vector<FrontPool::Answered> FrontPool::Take() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::exchange(answered_, {});
}

void FrontPool::Work() {
  for (;;) {
    std::pair<uint64_t, FrontRequest> job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      more_.wait(hold, [this] { return ending_ || !jobs_.empty(); });
      // Woken with no job means ending; jobs still queued are answered first, so the destructor
      // drains the queue.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    bool close = job.second.close;
    std::string answer = handler_(job.second, close);
    {
      std::lock_guard<std::mutex> hold(lock_);
      answered_.push_back({job.first, std::move(answer), close});
    }
    // Called after the answer is stored, so the Take that follows the wake finds it.
    wake_();
  }
}
