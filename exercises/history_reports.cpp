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
#include "reports/crewledger003.h"
#include "reports/crewledger004.h"
#include "runtime/expr/bindings.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger003.h"
#include "windows/crewledger004.h"

namespace exercises {

namespace {

namespace rs = rt::store;
namespace rr = rt::report;
namespace act = dict::act;
namespace pat = dict::pat;
namespace cus = dict::cus;
using dict::FileId;
namespace progress3 = windows::crewledger003;
namespace progress4 = windows::crewledger004;
using Incomplete = reports::crewledger003::P44_REPORT;
using Complete = reports::crewledger003::P50_REPORT;
using Selected = reports::crewledger003::P56_RREPORT;
using Historic = reports::crewledger003::P62_REPORT;
using WithHistory = reports::crewledger003::P68_REPORT;
using WithoutHistory = reports::crewledger004::P1_REPORT;

// A report's name and the field bound to it.
struct Printed {
  std::string_view use;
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

// A name of the first action-item report, which the other three have too.
consteval std::string_view action(rr::NameRef name) {
  return rr::sharedBy<Complete, Selected, Historic>(name);
}

constexpr Printed kActionPrinted[] = {
    {action(Incomplete::ACT_ENTRYDATE), FileId::Action, act::ENTRYDATE},
    {action(Incomplete::ACT_EXNAME), FileId::Action, act::EXNAME},
    {action(Incomplete::ACT_DESCRIPTIONOFACTION), FileId::Action, act::DESCRIPTIONOFACTION},
    {action(Incomplete::ACT_DESCRIPTION), FileId::Action, act::DESCRIPTION},
    {action(Incomplete::ACT_RESPONSIBILITY), FileId::Action, act::RESPONSIBILITY},
    {action(Incomplete::ACT_COMPLETEDDATE), FileId::Action, act::COMPLETEDDATE},
};
constexpr Printed kWithPrinted[] = {
    {WithHistory::PAT_NAME, FileId::Patic, pat::NAME},
    {WithHistory::PAT_LASTNAME, FileId::Patic, pat::LASTNAME},
    {WithHistory::PAT_POSITION, FileId::Patic, pat::POSITION},
    {WithHistory::CUS_TEAM, FileId::Customer, cus::TEAM},
    {WithHistory::PAT_DATE, FileId::Patic, pat::DATE},
    {WithHistory::PAT_EXNAME, FileId::Patic, pat::EXNAME},
};
constexpr Printed kWithoutPrinted[] = {
    {WithoutHistory::CUS_LASTNAME, FileId::Customer, cus::LASTNAME},
    {WithoutHistory::CUS_FIRSTNAME, FileId::Customer, cus::FIRSTNAME},
    {WithoutHistory::CUS_TEAM, FileId::Customer, cus::TEAM},
    {WithoutHistory::CUS_CURRENTPOSITION, FileId::Customer, cus::CURRENTPOSITION},
};

constexpr HistoryReport actionReport(fw::ReportSettings settings, std::string_view filter) {
  return {.settings = settings,
          .viewed = FileId::Action,
          .key = act::entrydatekey,
          .stepField = act::ENTRYDATE,
          .dateStep = true,
          .filter = filter,
          .joined = FileId::Action,
          .printed = kActionPrinted};
}

constexpr HistoryReport kIncomplete =
    actionReport(fw::reportSettings<progress3::P44_PROGRESSWINDOW, Incomplete>("printactionitems"),
                 "Act:Completeddate = ''");
constexpr HistoryReport kComplete =
    actionReport(fw::reportSettings<progress3::P50_PROGRESSWINDOW, Complete>("printactionitems2"),
                 "Act:Completeddate > ''");
// The exercise is the whole name the calling list highlighted, bound for the run.
constexpr HistoryReport kSelected =
    actionReport(fw::reportSettings<progress3::P56_PROGRESSWINDOW, Selected>("printactionitems3"),
                 "Act:ExName = exname");
constexpr HistoryReport kHistoric = actionReport(
    fw::reportSettings<progress3::P62_PROGRESSWINDOW, Historic>("printactionitems4"), {});

constexpr HistoryReport kWithHistory{
    .settings = fw::reportSettings<progress3::P68_PROGRESSWINDOW, WithHistory>("withhistory"),
    .viewed = FileId::Patic,
    .key = pat::keyfirstname,
    .stepField = pat::NAME,
    .filter = {},
    .joined = FileId::Customer,
    .joinKey = cus::KeyCustNumber,
    .joinField = pat::CUSNUMBER,
    .printed = kWithPrinted};
constexpr HistoryReport kWithoutHistory{
    .settings = fw::reportSettings<progress4::P1_PROGRESSWINDOW, WithoutHistory>("withouthistory"),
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
    // The names are the report's own (typed), so each binds.
    for (const Printed& p : d.printed) (void)report->bind(p.use, valueOf(p));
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
