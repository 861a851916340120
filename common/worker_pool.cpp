/*
 * Splits a batch of count items into contiguous shares: the caller runs share 0, and each worker
 * (started with the first shared batch) runs the share of its own index. run publishes a batch
 * under mutex_ and bumps generation_, which wakes every worker; a worker whose index has no share
 * in that batch only records the generation. pending_ counts the workers' shares, and the last one
 * to finish wakes the caller, who then rethrows the first exception any share threw. The
 * destructor sets stopping_ and joins every worker.
 */
#include "common/worker_pool.h"

#include <csignal>
#include <system_error>

#include <algorithm>
#include <utility>

namespace mites {

WorkerPool::WorkerPool(std::size_t threads) : threads_(std::max<std::size_t>(threads, 1)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t WorkerPool::default_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

std::vector<std::thread> start_threads_without_signals(std::size_t count, const std::function<void()>& work) {
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal_number);
  // The mask is set before the threads start so that each one inherits it; the caller's own mask
  // is restored afterwards.
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads started so far do the work.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return threads;
}

void WorkerPool::start_threads() {
  // No batch runs now, so every new worker waits for the next generation.
  while (workers_.size() + 1 < threads_) {
    const std::size_t index = workers_.size() + 1;
    workers_.emplace_back([this, index, seen = generation_] { serve(index, seen); });
  }
}

void WorkerPool::share_bounds(std::size_t count, std::size_t shares, std::size_t index, std::size_t& first,
                              std::size_t& last) {
  const std::size_t share = count / shares;
  first = index * share;
  // With count 20 and 3 shares, each share is 6 items: 0..6 and 6..12, and the last one takes the
  // rest, 12..20.
  last = index + 1 == shares ? count : (index + 1) * share;
}

void WorkerPool::run_share(std::size_t index) {
  std::size_t first = 0, last = 0;
  share_bounds(count_, shares_, index, first, last);
  try {
    (*work_)(first, last);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
  }
}

void WorkerPool::serve(std::size_t index, std::size_t seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    // Workers beyond this batch's shares are not counted in pending_, so they only go back to
    // waiting.
    if (index >= shares_) continue;
    lock.unlock();
    run_share(index);
    lock.lock();
    if (--pending_ == 0) finished_.notify_one();
  }
}

void WorkerPool::run(std::size_t count, const Share& work) {
  if (count == 0) return;
  // One share per full min_share items, plus one: 20 items with 8 threads give min(8, 3) = 3
  // shares; fewer than 8 items give 1 and run inline.
  const std::size_t shares = std::min(threads_, count / min_share + 1);
  if (shares == 1) {
    work(0, count);
    return;
  }
  start_threads();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    shares_ = shares;
    pending_ = shares - 1;
    error_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  run_share(0);
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return pending_ == 0; });
  work_ = nullptr;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace mites
