#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cli/folders.h"
#include "cli/terminal.h"
#include "common/worker_pool.h"

namespace mites::cli {

namespace {

// One progress line for the whole batch: the bytes done over the bytes of
// all its files. Each file reports its own fraction; the line is redrawn at
// most a few times a second, and cleared while finished files print.
class BatchProgress {
 public:
  explicit BatchProgress(const BatchPlan& plan)
      : enabled_(plan.show_progress && isatty(STDERR_FILENO)),
        label_(plan.label),
        sizes_(plan.sizes),
        done_(plan.sizes.size()) {
    for (std::uint64_t size : sizes_) total_ += size;
    enabled_ = enabled_ && total_ >= progress_threshold;
  }

  ~BatchProgress() {
    std::lock_guard lock(mutex_);
    clear();
  }

  ProgressFn callback(std::size_t index) {
    if (!enabled_) return {};
    return [this, index](std::uint64_t done, std::uint64_t total) {
      record(index, done, total);
      return true;
    };
  }

  // Prints a finished file's lines without a progress line in between.
  void print(const FileReport& report) {
    std::lock_guard lock(mutex_);
    clear();
    report.print();
  }

 private:
  void record(std::size_t index, std::uint64_t done, std::uint64_t total) {
    double fraction = total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    done_[index].store(static_cast<std::uint64_t>(fraction * static_cast<double>(sizes_[index])));
    // A worker that finds the line being drawn goes on working.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) draw();
  }

  void draw() {
    auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_draw_ < std::chrono::milliseconds(200)) return;
    std::uint64_t done = 0;
    for (const auto& file : done_) done += file.load();
    last_draw_ = now;
    drawn_ = true;
    draw_progress(label_, done, total_);
  }

  void clear() {
    if (drawn_) clear_progress();
    drawn_ = false;
  }

  bool enabled_;
  std::string label_;
  std::vector<std::uint64_t> sizes_;
  std::vector<std::atomic<std::uint64_t>> done_;
  std::uint64_t total_ = 0;
  std::mutex mutex_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// The files' reports as the workers finish them, handed to the printing thread in order.
class Results {
 public:
  explicit Results(std::size_t count) : reports_(count), finished_(count, false), succeeded_(count, false) {}

  void finish(std::size_t index, FileReport report, bool succeeded) {
    {
      std::lock_guard lock(mutex_);
      reports_[index] = std::move(report);
      finished_[index] = true;
      succeeded_[index] = succeeded;
    }
    changed_.notify_all();
  }

  // Waits until the file at index is finished; whether it succeeded.
  bool wait_for(std::size_t index, FileReport& report) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_[index]; });
    report = std::move(reports_[index]);
    return succeeded_[index];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FileReport> reports_;
  std::vector<bool> finished_;
  std::vector<bool> succeeded_;
};

unsigned jobs_for(const BatchPlan& plan) {
  unsigned jobs = plan.jobs != 0 ? plan.jobs : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(jobs, plan.sizes.size()));
}

// The task on the file at index, inside its report: an exception that
// escapes it becomes the file's failure, since one escaping a worker thread
// would end the program (std::terminate) with every other file's work.
bool run_step(const BatchPlan& plan, const BatchStep& task, std::size_t index, BatchProgress& progress) {
  bool succeeded = false;
  Outcome escaped;
  try {
    escaped = guard_engine([&] {
      forget_news();
      succeeded = task(index, progress.callback(index));
      return Outcome::done();
    });
  } catch (...) {
    escaped = Outcome::failed(Failure::other);  // not even a std::exception
  }
  if (escaped.ok()) return succeeded;
  const std::string name = index < plan.names.size() ? plan.names[index] : std::to_string(index + 1);
  report_failure(name, escaped, "");
  return false;
}

}  // namespace

bool run_batch(const BatchPlan& plan, const BatchStep& task) {
  const std::size_t count = plan.sizes.size();
  BatchProgress progress(plan);
  Results results(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t index = next++; index < count; index = next++) {
      FileReport report;
      bool succeeded = false;
      try {
        ReportScope scope(report);
        succeeded = run_step(plan, task, index, progress);
        if (succeeded) count_file_done();
      } catch (...) {
        // Not even the failure's line could be made (no memory for it): the
        // file still fails, and the batch goes on.
      }
      results.finish(index, std::move(report), succeeded);
    }
  };
  std::vector<std::thread> workers = start_threads_without_signals(jobs_for(plan), work);
  if (workers.empty()) work();
  bool all_succeeded = true;
  for (std::size_t index = 0; index < count; ++index) {
    FileReport report;
    if (!results.wait_for(index, report)) all_succeeded = false;
    progress.print(report);
  }
  for (std::thread& worker : workers) worker.join();
  return all_succeeded;
}

std::string progress_label(const Doing& doing, const std::string& name) { return filled(tr(doing.one_file), {name}); }

BatchPlan batch_plan(const std::vector<std::string>& paths, const Doing& doing, unsigned jobs, bool show_progress) {
  BatchPlan plan{{}, jobs, show_progress, filled(tr(doing.files), {std::to_string(paths.size())}), paths};
  if (paths.size() == 1) plan.label = progress_label(doing, paths.front());
  for (const std::string& path : paths) plan.sizes.push_back(file_size_or_zero(path));
  return plan;
}

bool run_work(const std::vector<PlannedFile>& work, const Doing& doing, const Options& options,
              const FileEngine& operation) {
  std::vector<std::string> inputs;
  for (const PlannedFile& file : work) inputs.push_back(file.input);
  BatchPlan plan = batch_plan(inputs, doing, options.jobs, !options.quiet);
  for (std::size_t index = 0; index < work.size(); ++index) plan.names[index] = work[index].name();
  if (work.size() == 1) plan.label = progress_label(doing, work.front().name());  // "-", not the spool's path
  return run_batch(plan, [&](std::size_t index, const ProgressFn& progress) {
                     const PlannedFile& file = work[index];
                     Outcome outcome = operation(file, progress);
                     if (outcome.ok()) return true;
                     if (file.output.empty() && outcome.failure == Failure::truncated) {
                       // a stream: what came before went out already
                       say(filled(tr("%s: truncated: the output is incomplete"), {file.name()}));
                     } else {
                       report_failure(file.name(), outcome, file.output);
                     }
                     return false;
                   });
}

}  // namespace mites::cli
