// calcstats and calcstats2: the readiness statistics, counted over the training records. Two
// hidden lists count the active records with and without a completion date each time they
// reload; the window shows the two counts and the complete share, worked out afresh when it
// opens and every time it gains the focus, so records written on other threads show when the
// user comes back to it. Both schemes are one procedure over a table of names and structures.
#include <string>
#include <string_view>

#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/window_controller.h"
#include "members/procedures.h"
#include "members/readiness.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "shell/procedures.h"

namespace members {

namespace {

namespace rw = rt::window;
namespace ord = dict::ord;
using dict::FileId;

struct StatisticsScheme {
  std::string_view procedure, module, label;
};
constexpr StatisticsScheme kDark{"calcstats", "crewledger$crewledger004", "P19$QUICKWINDOW"};
constexpr StatisticsScheme kLight{"calcstats2", "crewledger$crewledger005", "P18$QUICKWINDOW"};

// A counting list: whenever it reloads it reads its whole view, and the rows it read are the
// count. A reload that fails leaves the list, and so the count, as they were.
class CountingList final : public fw::BrowseManager {
 public:
  CountingList(fw::WindowController& window, std::string list, std::string filter, int lastColumn)
      : BrowseManager(window, dict::relate(FileId::Orders),
                      settings(std::move(list), std::move(filter), lastColumn),
                      dict::threadData().scope) {}

  std::int64_t count() const { return static_cast<std::int64_t>(rowCount()); }

  void reset(bool force) override {
    rt::BusyCursor busy;
    // Every reload reads the file straight through.
    fw::FileRelationManager& orders = dict::relate(FileId::Orders);
    orders.setQuickScan(true, false);
    BrowseManager::reset(force);
    orders.setQuickScan(false, false);
  }

 private:
  static fw::BrowseSettings settings(std::string list, std::string filter, int lastColumn) {
    fw::BrowseSettings s;
    s.list = std::move(list);
    s.orders = {fw::BrowseOrder::plain(-1, std::move(filter))};
    rt::store::RecordBuffer* rec = &dict::record(FileId::Orders);
    s.columns = {{rec, ord::ACTIVE}, {rec, ord::NAME}, {rec, lastColumn}};
    s.askProcedure = 0;
    return s;
  }
};

std::string shown(const char* picture, double value) {
  const auto p = rt::Picture::parse(picture);
  return p ? rt::format(*p, value) : std::string();
}

class Statistics final : public fw::WindowController {
 public:
  explicit Statistics(const StatisticsScheme& scheme)
      : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                         shell::threadSlots()),
        complete_(*this, "?LIST", "(ORD:followup > '' and ord:active = 'Yes')", ord::FOLLOWUP),
        incomplete_(*this, "?LIST:2", "(ORD:followup = '' and ord:active = 'Yes')",
                    ord::CUSTNUMBER) {
    addFile(dict::relate(FileId::Orders));
  }

 protected:
  void prepare() override {
    dict::relate(FileId::Orders).setForcingOpen();
    if (const int cancel = window().control("?CANCEL"))
      buttons.emplace_back(cancel, fw::kRequestCancelled);
  }

  Handled takeWindowEvent() override {
    // GainFocus: the window's forced reset reloads both lists, so they count afresh first.
    const Handled handled = WindowController::takeWindowEvent();
    const auto event = window().event();
    if (event == rw::OpenWindow || event == rw::GainFocus) showFigures();
    return handled;
  }

  Handled takeAccepted() override {
    if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
    if (window().field() == window().control("?BUTTON1")) {
      updateComponents();
      // The export of the figures is wired here once the spreadsheet export offers it.
    }
    return kContinue;
  }

 private:
  void showFigures() {
    const Readiness r{complete_.count(), incomplete_.count()};
    set("?COUNT1", shown("n6", static_cast<double>(r.complete)));
    set("?COUNT2", shown("n6", static_cast<double>(r.incomplete)));
    set("?COUNT3", shown("n6", static_cast<double>(r.total())));
    // Exact hundredths: the nearest double to them rounds back to the same two decimals.
    set("?COUNT4", shown("n6.2", static_cast<double>(r.hundredths()) / 100.0));
  }
  void set(const char* use, std::string text) {
    if (const int control = window().control(use)) window().state(control).value = std::move(text);
  }

  CountingList complete_, incomplete_;
};

void runStatistics(const StatisticsScheme& scheme) {
  Statistics window(scheme);
  window.run();
}

}  // namespace

void calcstats() { runStatistics(kDark); }
void calcstats2() { runStatistics(kLight); }

}  // namespace members
