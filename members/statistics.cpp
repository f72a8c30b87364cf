// calcstats and calcstats2: one window procedure over the two schemes' structures.
#include "members/statistics.h"

#include <memory>
#include <vector>

#include "dictionary/thread_data.h"
#include "members/procedures.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "runtime/window/list_format.h"
#include "sheet_export/list_export.h"
#include "shell/procedures.h"
#include "windows/crewledger004.h"
#include "windows/crewledger005.h"

namespace members {

namespace {

namespace rw = rt::window;
using dict::FileId;
using Dark = windows::crewledger004::P19_QUICKWINDOW;
using Light = windows::crewledger005::P18_QUICKWINDOW;

// The use name of a control of the window, which the light window has too.
consteval std::string_view stats(rw::ControlRef control) { return rw::sharedBy<Light>(control); }

// The counting lists' filters: ?LIST counts the active records with a completion date, ?LIST:2
// those without.
constexpr const char* kCompleteFilter = "(ORD:followup > '' and ord:active = 'Yes')";
constexpr const char* kIncompleteFilter = "(ORD:followup = '' and ord:active = 'Yes')";

// The rows of a counting list: as many as it counted, with nothing in them to show.
class CountedRows final : public rw::ListCellSource {
 public:
  CountedRows(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns) {}
  std::size_t rowCount() const override { return rows_; }
  std::size_t columnCount() const override { return columns_; }
  std::string cell(std::size_t, std::size_t) const override { return {}; }

 private:
  std::size_t rows_, columns_;
};

}  // namespace

StatisticsWindow::StatisticsWindow(const StatisticsScheme& scheme)
    : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                       shell::threadSlots()),
      tally_(dict::access(FileId::Orders).file()) {
  addFile(dict::relate(FileId::Orders));
  const rt::expr::Scope& scope = dict::threadData().scope;
  tallyReady_ = tally_.add(kCompleteFilter, scope) == rt::store::kNoError &&
                tally_.add(kIncompleteFilter, scope) == rt::store::kNoError;
}

void StatisticsWindow::resetComponents(bool force) {
  if (force) count();
  WindowController::resetComponents(force);
}

void StatisticsWindow::count() {
  rt::BusyCursor busy;
  fw::FileRelationManager& orders = dict::relate(FileId::Orders);
  fw::FileAccessManager& access = dict::access(FileId::Orders);
  if (access.use() != fw::Result::kDone) {
    window().post(rw::CloseWindow);
    return;
  }
  orders.setQuickScan(true, false);
  std::vector<std::int64_t> counts;
  const rt::store::ErrorCode code = tallyReady_ ? tally_.count(&counts) : tally_.lastError().code;
  orders.setQuickScan(false, false);
  if (code != rt::store::kNoError) {
    access.throwError(fw::Msg::kRetrievalError, tally_.lastError());
    window().post(rw::CloseWindow);
    return;
  }
  counted_ = {counts[0], counts[1]};
  showRows(stats(Dark::LIST), counted_.complete);
  showRows(stats(Dark::LIST_2), counted_.incomplete);
}

void StatisticsWindow::showRows(std::string_view list, std::int64_t rows) {
  const int control = window().control(list);
  if (control == 0) return;
  rw::ControlState& state = window().state(control);
  const std::size_t columns =
      state.def != nullptr ? rw::parseListFormat(state.def->format).size() : 0;
  auto shown = std::make_shared<rw::ListRows>();
  shown->source = std::make_shared<CountedRows>(static_cast<std::size_t>(rows), columns);
  state.rows = std::move(shown);
  state.selected = rows > 0 ? 1 : 0;
}

void StatisticsWindow::prepare() {
  dict::relate(FileId::Orders).setForcingOpen();
  if (const int cancel = window().control(stats(Dark::CANCEL)))
    buttons.emplace_back(cancel, fw::kRequestCancelled);
}

StatisticsWindow::Handled StatisticsWindow::takeWindowEvent() {
  // On GainFocus the window's forced reset reloads both lists, so they count afresh first.
  const Handled handled = WindowController::takeWindowEvent();
  const auto event = window().event();
  if (event == rw::OpenWindow || event == rw::GainFocus) showFigures();
  return handled;
}

StatisticsWindow::Handled StatisticsWindow::takeAccepted() {
  if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
  if (window().field() == window().control(stats(Dark::BUTTON1))) {
    // The figures as the window shows them, not counted again: the export leaves them be.
    // The counting lists hand no record on, so none is loaded: a record written elsewhere
    // meanwhile is no reason to refuse the export.
    const sheet::ReadinessFigures shown{
        .complete = static_cast<std::int32_t>(figures_.complete),
        .incomplete = static_cast<std::int32_t>(figures_.incomplete),
        .percent = static_cast<double>(figures_.hundredths()) / 100.0,
    };
    (void)sheet::exportReadiness(sheet_, shown);  // failures have shown boxes
  }
  return kContinue;
}

void StatisticsWindow::showFigures() {
  figures_ = counted_;
  show(stats(Dark::COUNT1), "n6", static_cast<double>(figures_.complete));
  show(stats(Dark::COUNT2), "n6", static_cast<double>(figures_.incomplete));
  show(stats(Dark::COUNT3), "n6", static_cast<double>(figures_.total()));
  // Exact hundredths: the nearest double to them rounds back to the same two decimals.
  show(stats(Dark::COUNT4), "n6.2", static_cast<double>(figures_.hundredths()) / 100.0);
}

void StatisticsWindow::show(std::string_view use, const char* picture, double value) {
  const int control = window().control(use);
  const auto p = rt::Picture::parse(picture);
  if (control != 0 && p) window().state(control).value = rt::format(*p, value);
}

void calcstats() {
  StatisticsWindow window(kStatisticsDark);
  window.run();
}

void calcstats2() {
  StatisticsWindow window(kStatisticsLight);
  window.run();
}

}  // namespace members
