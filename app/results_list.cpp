/*
 * run_listed_batch works through the files one by one under a single LongWork. It wraps each file
 * in a NewsCapture, so the core's news ends up in that file's row. It then adds the left_out rows,
 * reports the counts to BatchTiming, and opens ResultsDialog. The dialog fills a report list from
 * the rows, sizes it to its content, and its Copy button puts results_text on the clipboard.
 * NewsCapture swaps in its own news sink when it is built and puts the previous one back when it
 * is destroyed.
 */
#include "app/results_list.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/gdicmn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/batch_notice.h"
#include "app/long_work.h"
#include "app/toolkit_bridge.h"
#include "common/translate.h"

namespace mites {

namespace {

// These titles are in the same order as the fields in columns_of; the list's columns and the
// copied header line both use them.
constexpr const char* column_titles[] = {marked("File"), marked("Outcome"), marked("File written"), marked("Cause")};

// One cell of a tab-separated line: a tab or a line end would split it.
std::string cell(std::string text) {
  // For example, a cause "x\ty" becomes "x y".
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::vector<std::string> columns_of(const ResultRow& row) { return {row.file, row.outcome, row.written, row.cause}; }

wxString title_of(const std::vector<ResultRow>& rows) {
  // Only done and failed rows are counted here; cancelled and skipped rows still appear in the
  // list.
  return wxString::Format(translated("%zu files done, %zu failed"), count_of(rows, ResultRow::Kind::done),
                          count_of(rows, ResultRow::Kind::failed));
}

// The list shows a line end in a cell as a space, as the copied text does.
wxString shown(const std::string& text) { return from_utf8(cell(text)); }

}  // namespace

std::size_t count_of(const std::vector<ResultRow>& rows, ResultRow::Kind kind) {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [kind](const ResultRow& row) { return row.kind == kind; }));
}

std::string results_text(const std::vector<ResultRow>& rows) {
  std::string text;
  const auto add_line = [&text](const std::vector<std::string>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += '\t';
      text += cell(columns[i]);
    }
    text += '\n';
  };
  std::vector<std::string> header;
  // Header titles are translated, then turned into UTF-8 like the row cells.
  for (const char* title : column_titles) header.push_back(to_utf8(translated(title)));
  add_line(header);
  for (const ResultRow& row : rows) add_line(columns_of(row));
  return text;
}

ResultsDialog::ResultsDialog(wxWindow* parent, std::vector<ResultRow> rows)
    : wxDialog(parent, wxID_ANY, title_of(rows), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "results"),
      rows_(std::move(rows)) {
  // This is the starting size; fit_columns later sets the real minimum size.
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(720, 280)),
                         wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "results_list");
  fill_list();
  auto* copy = new wxButton(this, wxID_COPY, translated("Copy"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, copy_button_name);
  copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { copy_to_clipboard(); });
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(copy, 0, wxRIGHT, FromDIP(8));
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, translated("Close")));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(list_, 1, wxEXPAND | wxALL, FromDIP(10));
  column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  SetSizerAndFit(column);
  // Both Enter and Escape close the dialog with wxID_OK.
  SetAffirmativeId(wxID_OK);
  SetEscapeId(wxID_OK);
  CentreOnScreen();
}

void ResultsDialog::fill_list() {
  long column = 0;
  for (const char* title : column_titles) list_->AppendColumn(translated(title), wxLIST_FORMAT_LEFT, FromDIP(170));
  for (const ResultRow& row : rows_) {
    const std::vector<std::string> columns = columns_of(row);
    // The first column is the item itself, appended at the end; the other columns are set on that
    // item.
    const long item = list_->InsertItem(list_->GetItemCount(), shown(columns[0]));
    for (column = 1; column < static_cast<long>(columns.size()); ++column) {
      list_->SetItem(item, column, shown(columns[static_cast<std::size_t>(column)]));
    }
  }
  fit_columns();
}

// Each column as wide as its widest entry or its title, so that a cause is
// read whole; the list as wide as its columns, within most of the screen
// (beyond that it scrolls).
void ResultsDialog::fit_columns() {
  int total = 0;
  for (int column = 0; column < list_->GetColumnCount(); ++column) {
    // Each column is measured twice, once by its content and once by its header. It keeps the
    // largest of the two and 120 DIP: content 80 and header 100 give 120.
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int content = list_->GetColumnWidth(column);
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int width = std::max({content, list_->GetColumnWidth(column), FromDIP(120)});
    list_->SetColumnWidth(column, width);
    total += width;
  }
  const int screen = wxGetDisplaySize().GetWidth();
  // For example, columns totalling 1000 on a 1920-wide screen give min(max(1024, 720), 1728) =
  // 1024.
  const int wanted = std::min(std::max(total + FromDIP(24), FromDIP(720)), screen * 9 / 10);
  list_->SetMinSize(wxSize(wanted, FromDIP(280)));
}

bool ResultsDialog::copy_to_clipboard() const {
  wxClipboardLocker locker;
  // The result is false when the clipboard cannot be opened; SetData then takes ownership of the
  // new data object.
  if (!locker) return false;
  return wxTheClipboard->SetData(new wxTextDataObject(from_utf8(results_text(rows_))));
}

void show_results(wxWindow* parent, std::vector<ResultRow> rows) {
  ResultsDialog dialog(parent, std::move(rows));
  dialog.ShowModal();
}

void run_listed_batch(wxWindow* frame, const std::vector<BatchFile>& files, std::vector<ResultRow> left_out) {
  const BatchTiming timing;
  std::vector<ResultRow> rows;
  {
    // The block makes LongWork's destructor remove the progress dialog before the results list is
    // shown.
    LongWork work(frame, wxEmptyString, wxEmptyString);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const BatchFile& file = files[i];
      // Once Cancel has been pressed, each remaining file gets a cancelled row and its work is
      // never called.
      if (work.cancelled()) {
        rows.push_back(ResultRow{file.path, ResultRow::Kind::cancelled, tr("cancelled")});
        continue;
      }
      work.start_file(i, files.size(), file.progress_title, file_name_of(file.path));
      // A new capture is made for each file and destroyed at the end of the iteration, which
      // restores the previous sink.
      const NewsCapture news;
      ResultRow row = file.work(work);
      if (const std::string notes = news.notes(); !notes.empty()) {
        // For example, notes "a" and cause "b" give "a; b".
        row.cause = row.cause.empty() ? notes : notes + "; " + row.cause;
      }
      rows.push_back(std::move(row));
    }
  }
  for (ResultRow& row : left_out) rows.push_back(std::move(row));
  // These counts include the left_out rows.
  timing.ended(frame, count_of(rows, ResultRow::Kind::done), count_of(rows, ResultRow::Kind::failed));
  show_results(frame, std::move(rows));
}

NewsCapture::NewsCapture()
    : previous_(set_news_sink([this](std::string_view text, std::string_view) {
        const std::lock_guard lock(mutex_);
        if (!notes_.empty()) notes_ += "; ";
        notes_ += text;
      })) {}

NewsCapture::~NewsCapture() { set_news_sink(std::move(previous_)); }

std::string NewsCapture::notes() const {
  const std::lock_guard lock(mutex_);
  return notes_;
}

}  // namespace mites
