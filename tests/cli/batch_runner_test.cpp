// The batch runner in process: a file whose work throws fails alone, in its
// place among the files' lines, and the batch goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/terminal.h"

namespace mites::cli {
namespace {

struct Thrower {
  const char* label;
  std::function<void()> raise;
  const char* cause;  // how the file's line words it
};

const std::vector<Thrower>& throwers() {
  static const std::vector<Thrower> all = {
      {"no memory", [] { throw std::bad_alloc(); }, "out of memory"},
      {"no thread", [] { throw std::system_error(EAGAIN, std::generic_category()); }, "failed"},
      {"a library's exception", [] { throw std::length_error("vector"); }, "failed"},
      {"not even a std::exception", [] { throw 42; }, "failed"},
  };
  return all;
}

// Runs a batch of four files on jobs workers; the work on "two" throws.
// What standard error got, and whether the batch said all went well.
std::pair<std::string, bool> batch_with_a_throwing_file(const Thrower& thrower, unsigned jobs) {
  const std::vector<std::string> names = {"one", "two", "three", "four"};
  BatchPlan plan{std::vector<std::uint64_t>(names.size(), 0), jobs, false, "testing", names};
  testing::internal::CaptureStderr();
  const bool all_done = run_batch(plan, [&](std::size_t index, const ProgressFn&) {
    if (names[index] == "two") thrower.raise();
    say(names[index] + ": done");
    return true;
  });
  return {testing::internal::GetCapturedStderr(), all_done};
}

TEST(BatchRunner, AnExceptionIsItsFilesFailureInItsPlace) {
  for (const Thrower& thrower : throwers()) {
    for (unsigned jobs : {1u, 2u, 4u}) {
      SCOPED_TRACE(std::string(thrower.label) + ", jobs " + std::to_string(jobs));
      const auto [err, all_done] = batch_with_a_throwing_file(thrower, jobs);
      EXPECT_FALSE(all_done);
      EXPECT_EQ(err, std::string("mites: one: done\nmites: two: ")
                         .append(thrower.cause)
                         .append("\nmites: three: done\nmites: four: done\n"));
    }
  }
}

}  // namespace
}  // namespace mites::cli
