/*
 * LongWork shows a progress dialog only when a command's work is large or slow. The core calls the
 * callback from progress(), and that callback passes every report to report(). report() creates
 * the dialog lazily, limits how often it redraws, and records a Cancel. start_file() moves a batch
 * on to its next file under the same dialog. finish(), or the destructor, then drops the dialog.
 */
#include "app/long_work.h"

#include <utility>

#include "app/toolkit_bridge.h"

namespace mites {

namespace {

constexpr int percent_range = 100;
// Often enough that the window never looks frozen, rarely enough that
// redrawing costs nothing next to the cipher.
constexpr auto update_interval = std::chrono::milliseconds(100);
constexpr int dialog_style =
    wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME | wxPD_SMOOTH;

int percent_of(std::uint64_t done, std::uint64_t total) {
  // A zero total, or done at or beyond total, counts as complete, so nothing divides by zero:
  // percent_of(5, 0) is 100.
  if (total == 0 || done >= total) return percent_range;
  return static_cast<int>(done * percent_range / total);
}

}  // namespace

LongWork::LongWork(wxWindow* parent, wxString title, wxString file_name)
    : parent_(parent), title_(std::move(title)), file_name_(std::move(file_name)) {}

LongWork::~LongWork() { finish(); }

ProgressFn LongWork::progress() {
  // The lambda captures this, so the core may call it only while this LongWork lives.
  return [this](std::uint64_t done, std::uint64_t total) { return report(done, total); };
}

void LongWork::finish() { dialog_.reset(); }

void LongWork::start_file(std::size_t index, std::size_t count, wxString title, wxString file_name) {
  index_ = index;
  // A count of 0 is taken as 1, so the batch division in report never divides by zero.
  count_ = count == 0 ? 1 : count;
  title_ = std::move(title);
  file_name_ = std::move(file_name);
  if (dialog_) dialog_->SetTitle(title_);
}

bool LongWork::report(std::uint64_t done, std::uint64_t total) {
  if (cancelled_) return false;
  const auto now = std::chrono::steady_clock::now();
  // Until the dialog exists, a finished report never opens one, and work below the threshold waits
  // until long_work_delay has passed since construction.
  if (!dialog_ && (done >= total || (total < long_work_threshold && now - started_ < long_work_delay))) {
    return true;
  }

  const int percent = percent_of(done, total);
  // The bar counts the whole batch; the dialog hides itself at its maximum
  // and stays up until the core is done.
  const int overall = static_cast<int>((index_ * percent_range + static_cast<std::size_t>(percent)) / count_);
  // For example, index 1 of 4 at 50% gives (100 + 50) / 4 = 37. The last file at 100% gives 100,
  // which is shown as 99.
  const int shown = overall < percent_range ? overall : percent_range - 1;
  wxString message = wxString::Format("%s\n%d%%", file_name_, percent);
  if (count_ > 1) message << wxString::Format(" (%zu/%zu)", index_ + 1, count_);
  if (!dialog_) {
    dialog_ = std::make_unique<wxProgressDialog>(title_, message, percent_range, parent_, dialog_style);
  } else if (now - last_update_ < update_interval) {
    return true;
  }
  last_update_ = now;
  // After Cancel, the flag makes every later report return false at once.
  if (!dialog_->Update(shown, message)) cancelled_ = true;
  return !cancelled_;
}

}  // namespace mites
