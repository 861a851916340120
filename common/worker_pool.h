// A fixed set of threads that share out batches of independent work. The
// threads start when the first batch is large enough to share and stay until
// the pool is destroyed, so a long file pays for starting them once, not once
// per batch, and a small file never starts any.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mites {

// Starts up to count threads that run work with the ending signals (SIGINT,
// SIGTERM, SIGHUP) blocked, so that their handlers run on the calling
// thread; fewer when the system has no more threads to give (none at all is
// possible: the caller then does the work itself).
std::vector<std::thread> start_threads_without_signals(std::size_t count, const std::function<void()>& work);

class WorkerPool {
 public:
  // The work of one share: the items first .. last - 1 of a batch.
  using Share = std::function<void(std::size_t first, std::size_t last)>;

  // threads counts the caller's thread too; 0 is taken as 1.
  explicit WorkerPool(std::size_t threads = default_threads());
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs work over consecutive shares that together cover 0 .. count - 1
  // exactly once, on the pool's threads and the caller's, and returns when
  // every share is done; one caller at a time. A batch takes one thread for
  // each full min_share items and one more, as far as the pool has them, so
  // that a batch of fewer than min_share items stays on the caller's thread.
  // Throws std::system_error when a thread cannot be
  // started (the batch is then not run at all); an exception thrown by work
  // is rethrown here once every share has ended.
  void run(std::size_t count, const Share& work);

  // One thread per processor, at least 1 and at most 8.
  static std::size_t default_threads();

  static constexpr std::size_t min_share = 8;

 private:
  void start_threads();
  // A worker's loop: waits for batches after generation seen, until stopped.
  void serve(std::size_t index, std::size_t seen);
  // The items of share index when count items are split into `shares` shares.
  static void share_bounds(std::size_t count, std::size_t shares, std::size_t index, std::size_t& first,
                           std::size_t& last);
  void run_share(std::size_t index);

  std::size_t threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  // The batch being run: guarded by mutex_.
  const Share* work_ = nullptr;
  std::size_t count_ = 0;
  std::size_t shares_ = 0;
  std::size_t pending_ = 0;
  std::size_t generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
};

}  // namespace mites
