// calcstats and calcstats2: one window procedure over the two schemes' structures.
#include "members/statistics.h"

#include "dictionary/thread_data.h"
#include "members/procedures.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "sheet_export/list_export.h"
#include "shell/procedures.h"

namespace members {

namespace {

namespace rw = rt::window;
namespace ord = dict::ord;
using dict::FileId;

fw::BrowseSettings countingSettings(std::string list, std::string filter, int lastColumn) {
  fw::BrowseSettings s;
  s.list = std::move(list);
  // One order: the order the records were added in.
  s.orders = {fw::BrowseOrder::plain(-1, std::move(filter))};
  rt::store::RecordBuffer* rec = &dict::record(FileId::Orders);
  s.columns = {{rec, ord::ACTIVE}, {rec, ord::NAME}, {rec, lastColumn}};
  s.askProcedure = 0;
  return s;
}

}  // namespace

CountingList::CountingList(fw::WindowController& window, std::string list, std::string filter,
                           int lastColumn)
    : BrowseManager(window, dict::relate(FileId::Orders),
                    countingSettings(std::move(list), std::move(filter), lastColumn),
                    dict::threadData().scope) {}

void CountingList::reset(bool force) {
  rt::BusyCursor busy;
  fw::FileRelationManager& orders = dict::relate(FileId::Orders);
  orders.setQuickScan(true, false);
  BrowseManager::reset(force);
  orders.setQuickScan(false, false);
}

StatisticsWindow::StatisticsWindow(const StatisticsScheme& scheme)
    : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                       shell::threadSlots()),
      complete_(*this, "?LIST", "(ORD:followup > '' and ord:active = 'Yes')", ord::FOLLOWUP),
      incomplete_(*this, "?LIST:2", "(ORD:followup = '' and ord:active = 'Yes')", ord::CUSTNUMBER) {
  addFile(dict::relate(FileId::Orders));
}

void StatisticsWindow::prepare() {
  dict::relate(FileId::Orders).setForcingOpen();
  if (const int cancel = window().control("?CANCEL"))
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
  if (window().field() == window().control("?BUTTON1")) {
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
  figures_ = {complete_.count(), incomplete_.count()};
  show("?COUNT1", "n6", static_cast<double>(figures_.complete));
  show("?COUNT2", "n6", static_cast<double>(figures_.incomplete));
  show("?COUNT3", "n6", static_cast<double>(figures_.total()));
  // Exact hundredths: the nearest double to them rounds back to the same two decimals.
  show("?COUNT4", "n6.2", static_cast<double>(figures_.hundredths()) / 100.0);
}

void StatisticsWindow::show(const char* use, const char* picture, double value) {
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
