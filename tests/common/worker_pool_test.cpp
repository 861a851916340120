#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mites {
namespace {

// Counts the threads that ever ran a share: each thread makes its own
// thread_local marker once, on its first share.
std::atomic<int> threads_seen{0};
struct ThreadMarker {
  ThreadMarker() { ++threads_seen; }
};
thread_local ThreadMarker marker;
void mark_thread() { static_cast<void>(&marker); }

TEST(WorkerPool, EveryItemRunsExactlyOnceWhateverTheSplit) {
  for (std::size_t threads : {1u, 2u, 3u, 8u}) {
    WorkerPool pool(threads);
    for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 17u, 100u, 513u, 4097u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
      std::vector<std::atomic<int>> runs(count);
      std::atomic<std::size_t> calls{0};
      pool.run(count, [&](std::size_t first, std::size_t last) {
        EXPECT_LT(first, last);
        ++calls;
        for (std::size_t i = first; i < last; ++i) ++runs[i];
      });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i;
      // Each thread takes one share in one call, and a share has at least
      // min_share items unless the whole batch is smaller.
      EXPECT_LE(calls.load(), std::min(threads, count / WorkerPool::min_share + 1));
    }
  }
}

TEST(WorkerPool, ThreadsStartOnceAndServeEveryBatch) {
  const int before = (mark_thread(), threads_seen.load());
  {
    WorkerPool pool(3);
    for (int batch = 0; batch < 50; ++batch) {
      pool.run(300, [](std::size_t, std::size_t) { mark_thread(); });
    }
  }
  // The caller was marked already; the pool adds its two workers, no more.
  EXPECT_EQ(threads_seen.load() - before, 2);
}

TEST(WorkerPool, SmallBatchesStayOnTheCallersThread) {
  WorkerPool pool(4);
  std::mutex mutex;
  std::set<std::thread::id> ids;
  pool.run(WorkerPool::min_share - 1, [&](std::size_t, std::size_t) {
    std::lock_guard<std::mutex> lock(mutex);
    ids.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(WorkerPool, AnExceptionInAShareReachesTheCallerAndThePoolGoesOn) {
  WorkerPool pool(2);
  // The second share runs on the worker: its exception must cross threads.
  EXPECT_THROW(pool.run(100,
                        [](std::size_t first, std::size_t) {
                          if (first > 0) throw std::runtime_error("share failed");
                        }),
               std::runtime_error);
  std::atomic<std::size_t> done{0};
  pool.run(100, [&](std::size_t first, std::size_t last) { done += last - first; });
  EXPECT_EQ(done.load(), 100u);
}

}  // namespace
}  // namespace mites
