// The report manager: the window manager of a report procedure's progress window. Over the
// life every window procedure shares (window_controller.h) it opens the report as soon as the
// progress window has opened, prints one detail band per record on the window's timer, in
// batches that adapt to the time they take (report_batch.h), shows how far it has got, and at
// the end hands the pages to the host's print preview.
//
//   opening   the record process starts and reads the first record. None: message 28 "No
//             Records", response 2. A read that fails: the file's own message, response 2.
//             Otherwise the report opens and the page footers' date and time stamps are set,
//             once, to the moment it opened.
//   timer     every 10 hundredths: one batch of records, each through takeRecord() (which
//             prints the detail) and then the next read. After the last record: response 1,
//             the timer stops and the window closes; a read that fails: its message,
//             response 2. The user's input ends a batch before its next record (Cancel is
//             taken at once), and each new percentage is shown as soon as it is reached.
//   closing   with response 1 the preview shows the finished pages; Cancel (response 2), an
//             empty or a failed run show none. The preview's places are kept in the INI file
//             under "_PreviewWindow_" and "_PreviewAskPagesWindow_".
//
// Made and run on the thread of the window that calls the report; the report reads that
// thread's record buffers and leaves the last record read in them.
#pragma once

#include <memory>
#include <string_view>

#include "framework/record_process.h"
#include "framework/report_batch.h"
#include "framework/window_controller.h"
#include "runtime/report/page.h"
#include "runtime/report/report.h"

namespace fw {

// Which structures a report procedure runs on; both are in one module.
struct ReportSettings {
  std::string_view procedure;  // its name, as spelt: the INI section of the progress window
  std::string_view module;
  std::string_view progressWindow;  // "P7$PROGRESSWINDOW"
  std::string_view report;          // "P7$REPORT"
};

// The INI sections of the preview's two windows.
inline constexpr const char* kPreviewSection = "_PreviewWindow_";
inline constexpr const char* kPreviewAskPagesSection = "_PreviewAskPagesWindow_";

class ReportController : public WindowController {
 public:
  // `process` reads the report's view and must outlive the controller; the procedure adds the
  // files it opens with addFile() before run().
  ReportController(const ReportSettings& settings, RecordProcess& process, ThreadSlots slots);
  ~ReportController() override;

  // The report, for the procedure to bind its band variables to; null when the program has no
  // such structure.
  rt::report::Report* report() { return report_.get(); }

  // The report manager's fields.
  bool skipPreview = false;  // SKIPPREVIEW: 0, the preview always shows
  ReportBatch batch;         // RECORDSPERCYCLE 1, TIMESLICE 100
  int timerPeriod = 10;      // hundredths of a second
  // The previewer's settings.
  bool allowZoom = true;
  bool allowPrintCurrent = true;
  bool maximize = true;

  // The pages of a run that reached its end; null before that.
  std::shared_ptr<const rt::report::PageModel> pages() const { return pages_; }

 protected:
  // The procedure's work for the record in the buffers; by default the detail band prints.
  virtual void takeRecord();

  void prepare() override;
  void afterOpen() override;
  void kill() override;
  [[nodiscard]] Handled takeWindowEvent() override;
  [[nodiscard]] Handled takeCloseEvent() override;

 private:
  // Starts reading and opens the report; false (the window closing) when there is nothing to
  // print or the view cannot be read.
  bool openReport();
  // One timer tick's batch.
  void takeBatch();
  // Takes the record in the buffers and reads the next; false when the run has ended.
  bool takeOne();
  // The run ends: with `result`, the timer stopped and the window closing.
  void endRun(int result);
  void showProgress(int percent);
  void preview();

  RecordProcess& process_;
  std::unique_ptr<rt::report::Report> report_;
  std::shared_ptr<const rt::report::PageModel> pages_;
  int thermometer_ = 0, userString_ = 0, percent_ = 0, cancel_ = 0;
  bool running_ = false;  // records are being taken on the timer
};

}  // namespace fw
