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
#include <span>
#include <string_view>

#include "framework/record_process.h"
#include "framework/report_batch.h"
#include "framework/window_controller.h"
#include "runtime/report/page.h"
#include "runtime/report/report.h"

namespace fw {

// Which structures a report procedure runs on; both are in one module. Made by
// reportSettings(), which checks them.
struct ReportSettings {
  std::string_view procedure;  // its name, as spelt: the INI section of the progress window
  std::string_view module;
  std::string_view progressWindow;  // "P7$PROGRESSWINDOW"
  std::string_view report;          // "P7$REPORT"
};

// The names the report manager looks up in the structures it runs, the same in all of them:
// the progress window's controls, and the date and time stamps of the report's page footer.
struct ProgressControls {
  static constexpr std::string_view thermometer = "?PROGRESS:THERMOMETER";
  static constexpr std::string_view userString = "?PROGRESS:USERSTRING";
  static constexpr std::string_view percent = "?PROGRESS:PCTTEXT";
  static constexpr std::string_view cancel = "?PROGRESS:CANCEL";
};
inline constexpr std::string_view kProgressControls[] = {
    ProgressControls::thermometer, ProgressControls::userString, ProgressControls::percent,
    ProgressControls::cancel};
struct ReportStamps {
  static constexpr std::string_view date = "?REPORTDATESTAMP:2";
  static constexpr std::string_view time = "?REPORTTIMESTAMP:2";
};
inline constexpr std::string_view kReportStamps[] = {ReportStamps::date, ReportStamps::time};

// Whether the typed structure `Structure` (windows/crewledgerNNN.h, reports/crewledgerNNN.h)
// has each of `names`.
template <typename Structure>
constexpr bool hasAll(std::span<const std::string_view> names) {
  for (std::string_view name : names)
    if (!Structure::has(name)) return false;
  return true;
}

// The settings of the report procedure `procedure` that runs the report `Printed` on the
// progress window `Progress`, both typed structures: two of different modules, a progress
// window without the controls the report manager shows its progress in or a report without
// the stamps it sets do not compile.
template <typename Progress, typename Printed>
consteval ReportSettings reportSettings(std::string_view procedure) {
  static_assert(Progress::window.module == Printed::report.module,
                "a report and its progress window are in one module");
  static_assert(hasAll<Progress>(kProgressControls), "a progress window lacks a control");
  static_assert(hasAll<Printed>(kReportStamps), "a report lacks a stamp");
  return {procedure, Printed::report.module, Progress::window.label, Printed::report.label};
}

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
