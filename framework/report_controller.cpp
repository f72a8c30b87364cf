#include "framework/report_controller.h"

#include <string>

#include "framework/error_manager.h"
#include "framework/ini_manager.h"
#include "runtime/clock.h"
#include "runtime/host.h"
#include "runtime/picture.h"

namespace fw {

namespace rw = rt::window;

namespace {

// The stamps in the page footers: the short date and the time of the regional settings.
constexpr const char* kDatePicture = "D17";
constexpr const char* kTimePicture = "T7";

std::string stamp(const char* picture, std::int32_t value) {
  const auto parsed = rt::Picture::parse(picture);
  return parsed ? rt::format(*parsed, value) : std::string();
}

rt::HostPlacement restorePlace(const char* section) {
  rt::HostPlacement place;
  const auto stored = iniManager().restorePlacement(section);
  if (!stored) return place;
  place.known = true;
  place.maximized = stored->maximized;
  place.minimized = stored->minimized;
  place.at = {stored->x.value_or(0), stored->y.value_or(0), stored->width.value_or(0),
              stored->height.value_or(0)};
  return place;
}

void storePlace(const char* section, const rt::HostPlacement& place) {
  if (!place.known) return;
  WindowPlacement p;
  p.maximized = place.maximized;
  p.minimized = place.minimized;
  // A maximised or minimised window keeps the place it had before, as the program's own do.
  if (!place.maximized && !place.minimized) {
    p.x = place.at.x;
    p.y = place.at.y;
    p.width = place.at.width;
    p.height = place.at.height;
  }
  // A write-protected INI file keeps what it holds; the preview opens as it can next time.
  (void)iniManager().storePlacement(section, p);
}

}  // namespace

ReportController::ReportController(const ReportSettings& settings, RecordProcess& process,
                                   ThreadSlots slots)
    : WindowController(std::string(settings.procedure), settings.module, settings.progressWindow,
                       slots),
      process_(process) {
  if (const auto* structure = rt::report::findReport(settings.module, settings.report))
    report_ = std::make_unique<rt::report::Report>(*structure);
  process_.shown = [this](int percent) { showProgress(percent); };
}

ReportController::~ReportController() { process_.shown = nullptr; }

void ReportController::takeRecord() { report_->printDetail(); }

void ReportController::prepare() {
  rw::Window& w = window();
  thermometer_ = w.control(ProgressControls::thermometer);
  userString_ = w.control(ProgressControls::userString);
  percent_ = w.control(ProgressControls::percent);
  cancel_ = w.control(ProgressControls::cancel);
  if (cancel_ != 0) buttons.emplace_back(cancel_, kRequestCancelled);
}

void ReportController::afterOpen() {
  rw::Window& w = window();
  if (userString_ != 0) w.state(userString_).value.clear();
  if (thermometer_ != 0) w.state(thermometer_).progress = 0;
  // The view's file and its related files are read straight through.
  process_.file().setQuickScan(true, true);
  w.setTimer(timerPeriod);
}

void ReportController::kill() {
  if (report_ && report_->isOpen()) (void)report_->close();  // an unfinished run's pages go
  process_.view().close();
  WindowController::kill();
}

ReportController::Handled ReportController::takeWindowEvent() {
  switch (window().event()) {
    case rw::Timer:
      if (running_) takeBatch();
      return kContinue;
    case rw::OpenWindow: {
      const Handled handled = WindowController::takeWindowEvent();
      running_ = openReport();
      return handled;
    }
    default:
      return WindowController::takeWindowEvent();
  }
}

bool ReportController::openReport() {
  FileAccessManager& file = process_.file().access();
  if (!report_ || file.use() != kDone) {
    endRun(kRequestCancelled);
    return false;
  }
  rt::store::ErrorCode code = process_.start();
  if (code == rt::store::kNoError) code = process_.next();
  if (code == rt::store::kRecordNotAvailable) {
    // A notice is only acknowledged: its answer decides nothing.
    (void)errorManager().message(Msg::kNoRecords);
    endRun(kRequestCancelled);
    return false;
  }
  if (code != rt::store::kNoError) {
    // The file's own error, not "No Records": the user must learn that reading failed.
    file.throwError(process_.view().isOpen() ? Msg::kRetrievalError : Msg::kViewOpenError,
                    process_.lastError());
    endRun(kRequestCancelled);
    return false;
  }
  report_->open();
  // One moment for every page: the date and time the report opened.
  const rt::ClockReading now = rt::readClock();
  (void)report_->setText(ReportStamps::date, stamp(kDatePicture, now.day));
  (void)report_->setText(ReportStamps::time, stamp(kTimePicture, now.time));
  return true;
}

void ReportController::takeBatch() {
  // Cancel, the close box or a close-down waiting ends the batch before the next record.
  (void)batch.tick([this] { return takeOne(); }, [this] { return window().inputWaiting(); });
}

bool ReportController::takeOne() {
  takeRecord();
  const rt::store::ErrorCode code = process_.next();
  if (code == rt::store::kNoError) return true;
  if (code == rt::store::kRecordNotAvailable) {
    endRun(kRequestCompleted);
  } else {
    process_.file().access().throwError(Msg::kRetrievalError, process_.lastError());
    endRun(kRequestCancelled);
  }
  return false;
}

void ReportController::endRun(int result) {
  response = result;
  running_ = false;
  window().setTimer(0);
  window().post(rw::CloseWindow);
}

void ReportController::showProgress(int percent) {
  rw::Window& w = window();
  if (thermometer_ != 0) w.state(thermometer_).progress = percent;
  if (percent_ != 0) w.state(percent_).value = percentText(percent);
  // Each new percentage shows at once, not only between batches: at most a hundred.
  w.publish();
}

ReportController::Handled ReportController::takeCloseEvent() {
  running_ = false;
  window().setTimer(0);
  if (report_ && report_->isOpen()) {
    auto pages = report_->close();
    if (response == kRequestCompleted) {
      pages_ = std::move(pages);
      if (!skipPreview && pages_ && !pages_->pages.empty()) preview();
    }
  }
  return kExitLoop;
}

void ReportController::preview() {
  rt::PreviewRequest request;
  request.pages = pages_;
  request.allowZoom = allowZoom;
  request.allowPrintCurrent = allowPrintCurrent;
  request.maximize = maximize;
  request.previewPlace = restorePlace(kPreviewSection);
  request.askPagesPlace = restorePlace(kPreviewAskPagesSection);
  const rt::PreviewAnswer answer = rt::host().showPreview(request);
  storePlace(kPreviewSection, answer.previewPlace);
  storePlace(kPreviewAskPagesSection, answer.askPagesPlace);
}

}  // namespace fw
