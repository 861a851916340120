// The progress dialog of long work, driven through the callback the core calls.
#include <thread>

#include "app/long_work.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

using LongWorkProgressTest = FrameTest;

TEST_F(LongWorkProgressTest, SmallWorkShowsTheDialogOnlyOnceItHasTakenLongerThanAMoment) {
  ProgressDialogWatcher watcher(false);
  LongWork work(frame_, "hashing", "small.txt");
  const ProgressFn progress = work.progress();
  // The first report comes before long_work_delay has passed, so it asks the core to go on and no
  // dialog shows yet.
  EXPECT_TRUE(progress(1000, 100000));
  pump_events(std::chrono::milliseconds(50));
  EXPECT_FALSE(watcher.seen());

  // Sleeping past long_work_delay makes the next report show the dialog; 2000 of 100000 is 2%, the
  // figure in the message checked below.
  std::this_thread::sleep_for(long_work_delay + std::chrono::milliseconds(50));
  EXPECT_TRUE(progress(2000, 100000));
  EXPECT_TRUE(pump_until([&] { return watcher.seen(); }, std::chrono::seconds(3)));
  EXPECT_EQ(watcher.message(), "small.txt\n2%");
  work.finish();
  EXPECT_FALSE(work.cancelled());
}

TEST_F(LongWorkProgressTest, WorkThatEndsAtItsFirstReportShowsNoDialog) {
  ProgressDialogWatcher watcher(false);
  LongWork work(frame_, "hashing", "whole.bin");
  std::this_thread::sleep_for(long_work_delay + std::chrono::milliseconds(50));
  // Here the first report already has done equal to total, so even past the delay the work is over
  // before any dialog is due.
  EXPECT_TRUE(work.progress()(3 * long_work_threshold, 3 * long_work_threshold));
  pump_events(std::chrono::milliseconds(50));
  EXPECT_FALSE(watcher.seen());
}

TEST_F(LongWorkProgressTest, CancelMakesEveryLaterReportAskTheCoreToStop) {
  ProgressDialogWatcher watcher(true);
  LongWork work(frame_, "deciphering", "big.bin_c3");
  const ProgressFn progress = work.progress();
  const std::uint64_t total = 8 * long_work_threshold;
  // Reports come as the core works; the dialog handles the click between two of them.
  std::uint64_t done = 0;
  // The loop ends when a report returns false, after the watcher's Cancel, or when done reaches
  // total; done still below total shows that Cancel ended it.
  while (progress(done, total) && done < total) {
    done += long_work_threshold / 8;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(watcher.cancel_pressed());
  EXPECT_TRUE(work.cancelled());
  EXPECT_LT(done, total);
  // Once cancelled, a report with more done still returns false.
  EXPECT_FALSE(progress(done + 1, total));
}

}  // namespace
}  // namespace mites::gui_test
