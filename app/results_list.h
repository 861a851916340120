// The one list that sums up the work on several files: a row for each file
// with its outcome, the file written and the cause of a failure, and a Copy
// button that puts the list on the clipboard as tab-separated lines.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "common/news.h"

class wxListCtrl;

namespace mites {

struct ResultRow {
  enum class Kind { done, failed, cancelled, skipped };
  std::string file;
  Kind kind;
  std::string outcome;  // translated: the command's outcome word, or why the file was left out
  std::string written = {};  // the file written, empty when none was
  std::string cause = {};    // the cause of a failure, or a note the core gave while working on the file
};

// The list as text: a header line, then one line for each row, the columns
// separated by tabs (a tab or line end inside a column becomes a space).
std::string results_text(const std::vector<ResultRow>& rows);

class ResultsDialog : public wxDialog {
 public:
  ResultsDialog(wxWindow* parent, std::vector<ResultRow> rows);

  wxListCtrl* list() const { return list_; }
  const std::vector<ResultRow>& rows() const { return rows_; }
  // What the Copy button does: the text of results_text on the clipboard.
  bool copy_to_clipboard() const;

 private:
  void fill_list();
  void fit_columns();

  std::vector<ResultRow> rows_;
  wxListCtrl* list_ = nullptr;
};

// The name of the Copy button, for finding it.
inline constexpr const char* copy_button_name = "copy_results";

// Shows the list modally, with a title that counts the files done and failed.
void show_results(wxWindow* parent, std::vector<ResultRow> rows);

class LongWork;

// One file of a batch: its path, the title of its progress, and its work,
// which gives the file's row.
struct BatchFile {
  std::string path;
  wxString progress_title;
  std::function<ResultRow(LongWork& work)> work;
};

// The files one after another under one progress dialog, the core's news
// about each going into its row; after a Cancel the rest are not started and
// are listed as cancelled. Then the desktop notification where the batch was
// long and the window not looked at, and one results list: these files first,
// then left_out.
void run_listed_batch(wxWindow* frame, const std::vector<BatchFile>& files, std::vector<ResultRow> left_out = {});

// How many rows are of kind.
std::size_t count_of(const std::vector<ResultRow>& rows, ResultRow::Kind kind);

// News the core gives while a file of a batch is worked on goes to that
// file's row instead of a box of its own: kept while this object lives.
class NewsCapture {
 public:
  NewsCapture();
  ~NewsCapture();
  NewsCapture(const NewsCapture&) = delete;
  NewsCapture& operator=(const NewsCapture&) = delete;

  // The texts given so far, joined by "; ".
  std::string notes() const;

 private:
  mutable std::mutex mutex_;
  std::string notes_;
  NewsSink previous_;
};

}  // namespace mites
