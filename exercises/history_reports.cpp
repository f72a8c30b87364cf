// The printed lists of participation and of action items: withhistory and withouthistory for
// the historic window, printactionitems to printactionitems4 for the action-item lists. Each
// is a record process over one filtered view, one detail line per record; the reports differ
// only in the rows of their tables.
#include <span>
#include <string>

#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "framework/record_process.h"
#include "framework/report_controller.h"
#include "runtime/expr/bindings.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger003.h"
#include "windows/crewledger004.h"

namespace exercises {

namespace {

namespace rs = rt::store;
namespace act = dict::act;
namespace pat = dict::pat;
namespace cus = dict::cus;
using dict::FileId;

struct Printed {
  FileId file;
  int field = 0;
};

struct HistoryReport {
  fw::ReportSettings settings;
  FileId viewed;  // opened through its relation manager, with the files it relates to
  bool forced = false;
  int key = 0;
  int stepField = 0;
  bool dateStep = false;
  std::string_view filter;  // empty: every record
  // The view's outer join: each record once, with its related record or a cleared one.
  FileId joined;
  int joinKey = -1;  // -1: no join
  int joinField = 0;
  std::span<const Printed> printed;
};

constexpr Printed kActionPrinted[] = {
    {FileId::Action, act::ENTRYDATE},           {FileId::Action, act::EXNAME},
    {FileId::Action, act::DESCRIPTIONOFACTION}, {FileId::Action, act::DESCRIPTION},
    {FileId::Action, act::RESPONSIBILITY},      {FileId::Action, act::COMPLETEDDATE},
};
constexpr Printed kWithPrinted[] = {
    {FileId::Patic, pat::NAME},    {FileId::Patic, pat::LASTNAME}, {FileId::Patic, pat::POSITION},
    {FileId::Customer, cus::TEAM}, {FileId::Patic, pat::DATE},     {FileId::Patic, pat::EXNAME},
};
constexpr Printed kWithoutPrinted[] = {
    {FileId::Customer, cus::LASTNAME},
    {FileId::Customer, cus::FIRSTNAME},
    {FileId::Customer, cus::TEAM},
    {FileId::Customer, cus::CURRENTPOSITION},
};

constexpr HistoryReport actionReport(std::string_view procedure, std::string_view progress,
                                     std::string_view report, std::string_view filter) {
  return {.settings = {procedure, windows::crewledger003::kModule, progress, report},
          .viewed = FileId::Action,
          .key = act::entrydatekey,
          .stepField = act::ENTRYDATE,
          .dateStep = true,
          .filter = filter,
          .joined = FileId::Action,
          .printed = kActionPrinted};
}

constexpr HistoryReport kIncomplete =
    actionReport("printactionitems", windows::crewledger003::P44_PROGRESSWINDOW::window.label,
                 "P44$REPORT", "Act:Completeddate = ''");
constexpr HistoryReport kComplete =
    actionReport("printactionitems2", windows::crewledger003::P50_PROGRESSWINDOW::window.label,
                 "P50$REPORT", "Act:Completeddate > ''");
// The exercise is the whole name the calling list highlighted, bound for the run.
constexpr HistoryReport kSelected =
    actionReport("printactionitems3", windows::crewledger003::P56_PROGRESSWINDOW::window.label,
                 "P56$RREPORT", "Act:ExName = exname");
constexpr HistoryReport kHistoric =
    actionReport("printactionitems4", windows::crewledger003::P62_PROGRESSWINDOW::window.label,
                 "P62$REPORT", {});

constexpr HistoryReport kWithHistory{
    .settings = {"withhistory", windows::crewledger003::kModule,
                 windows::crewledger003::P68_PROGRESSWINDOW::window.label, "P68$REPORT"},
    .viewed = FileId::Patic,
    .key = pat::keyfirstname,
    .stepField = pat::NAME,
    .filter = {},
    .joined = FileId::Customer,
    .joinKey = cus::KeyCustNumber,
    .joinField = pat::CUSNUMBER,
    .printed = kWithPrinted};
constexpr HistoryReport kWithoutHistory{
    .settings = {"withouthistory", windows::crewledger004::kModule,
                 windows::crewledger004::P1_PROGRESSWINDOW::window.label, "P1$REPORT"},
    .viewed = FileId::Customer,
    .forced = true,
    .key = cus::keylastname,
    .stepField = cus::LASTNAME,
    .filter = "CUS:CustNumber <> Pat:cusnumber and CUS:Activemember ='Yes'",
    .joined = FileId::Patic,
    .joinKey = pat::keycustnumber,
    .joinField = cus::CUSTNUMBER,
    .printed = kWithoutPrinted};

rt::report::Report::Value valueOf(const Printed& p) {
  const rs::RecordBuffer& rec = dict::record(p.file);
  if (rec.layout().field(p.field).type == rs::FieldType::Date)
    return [&rec, field = p.field] { return std::to_string(rec.date(field)); };
  return [&rec, field = p.field] { return std::string(rt::clip(rec.text(field))); };
}

void run(const HistoryReport& d) {
  fw::FileRelationManager& viewed = dict::relate(d.viewed);
  if (d.forced) viewed.setForcingOpen();
  fw::StepString textStep;
  fw::StepNumeric dateStep;
  fw::ThumbStep& step = d.dateStep ? static_cast<fw::ThumbStep&>(dateStep) : textStep;
  fw::RecordProcess process(viewed, d.key, d.stepField, step);
  fw::ReportController manager(d.settings, process, shell::threadSlots());
  manager.addFile(viewed);
  if (d.joinKey >= 0) process.view().join(dict::file(d.joined), d.joinKey, {d.joinField});
  if (!d.filter.empty() &&
      process.view().setFilter(std::string(d.filter), dict::threadData().scope) != rs::kNoError) {
    // A filter of our own that does not compile is a fault of the program, told as the view's.
    viewed.access().throwError(fw::Msg::kViewOpenError, process.view().lastError());
    dict::threadData().threadResponse = fw::kRequestCancelled;
    return;
  }
  if (rt::report::Report* report = manager.report()) {
    for (const Printed& p : d.printed) {
      const std::string use = "?" + dict::record(p.file).layout().field(p.field).name;
      (void)report->bind(use, valueOf(p));  // a use the structure lacks prints nothing
    }
  }
  manager.run();
}

}  // namespace

void withhistory() { run(kWithHistory); }
void withouthistory() { run(kWithoutHistory); }
void printactionitems() { run(kIncomplete); }
void printactionitems2() { run(kComplete); }
void printactionitems4() { run(kHistoric); }

void printactionitems3() {
  // The run's own copy: the list may highlight another item meanwhile.
  const std::string exercise = actionListExercise();
  rt::expr::bindName("exname", [exercise] { return rt::expr::Value::ofText(exercise); });
  run(kSelected);
  rt::expr::unbindName("exname");
}

}  // namespace exercises
