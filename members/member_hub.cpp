#include "members/member_hub.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/calendar.h"
#include "members/excel_rows.h"
#include "members/procedures.h"
#include "runtime/clock.h"
#include "runtime/expr/bindings.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "sheet_export/list_export.h"
#include "shell/procedures.h"
#include "windows/crewledger002.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

namespace cus = dict::cus;
namespace ord = dict::ord;
namespace rw = rt::window;
using dict::FileId;
using Dark = windows::crewledger002::P10_QUICKWINDOW;
using Light = windows::crewledger004::P53_QUICKWINDOW;

// The use name of a control of the hub, which the light hub has too.
consteval std::string_view hub(rw::ControlRef control) { return rw::sharedBy<Light>(control); }
using fw::BrowseOrder;
using rt::expr::Value;

// The numbers the lists hand to the window's run-child operation.
constexpr int kTrainingForm = 1;
constexpr int kMemberForm = 2;

// Training tabs whose order the hub treats apart: "Complete" and "Incomplete" under "Active
// Member" count into GLO:PERCENT and GLO:PERCENT2; "Historical" and "Date Search" hide the
// training search line.
constexpr int kActiveCompleteTab = 3;
constexpr int kActiveIncompleteTab = 4;
constexpr int kHistoricalTab = 6;
constexpr int kDateSearchTab = 7;
// Member tabs after which the focus goes to the member list: "Last Name" to "Members".
constexpr int kLastFocusingMemberTab = 4;

const std::string kMemberSearch(hub(Dark::FILTERENTRYSTUDENTS));
const std::string kTrainingSearch(hub(Dark::FILTERENTRY));
constexpr const char* kActiveOnly = "(CUS:Activemember = 'Yes')";

// The report buttons: the report each calls by name, and whether it prints for one member.
struct ReportButton {
  std::string_view control;
  const char* report;
  bool oneMember;
};
constexpr ReportButton kReports[] = {
    {hub(Dark::BUTTON3_2), "printstudentlist", false},
    {hub(Dark::BUTTON3_3), "printstudentlist2", false},
    {hub(Dark::BUTTON3), "parintallcurrentstudent", true},
    {hub(Dark::BUTTON3_4), "parintcertificate", true},
    {hub(Dark::BUTTON2_4), "printallfollowupsallstudents", false},
    {hub(Dark::BUTTON2_3), "printallrecrds2", false},
};

// The Excel buttons: the member list and the training list, each to a workbook of its own.
constexpr const sheet::ListExportRow* kExports[] = {&members::kExportStudents,
                                                    &members::kExportTraining};

// The value displays of the window and what they show, through their pictures.
struct Counter {
  const char* control;
  const char* picture;
};

fw::BrowseSettings memberSettings() {
  fw::BrowseSettings s;
  s.list = hub(Dark::LIST_2);
  s.tabSheet = hub(Dark::CURRENTTAB);
  s.orders = {
      BrowseOrder::filterLocator(cus::KeyFullName, kMemberSearch, cus::LASTNAME),
      BrowseOrder::filterLocator(cus::keyfirstname, kMemberSearch, cus::FIRSTNAME),
      BrowseOrder::filterLocator(cus::KeyCompany, kMemberSearch, cus::COMPANY),
      // Typing narrows the list on the active flag, but no search line shows the text.
      BrowseOrder::filterLocator(cus::ACTIVEKEY, "", cus::ACTIVEMEMBER, kActiveOnly),
      BrowseOrder::filterLocator(cus::Positionkey, kMemberSearch, cus::CURRENTPOSITION,
                                 kActiveOnly),
      BrowseOrder::filterLocator(cus::yeamskey, kMemberSearch, cus::TEAM, kActiveOnly),
      BrowseOrder::stepLocator(cus::ACTIVEKEY),
  };
  s.tabOrders = {1, 2, 3, 4, 5, 6};
  rt::store::RecordBuffer* member = &dict::record(FileId::Customer);
  s.columns = {
      {member, cus::LASTNAME},      {member, cus::FIRSTNAME},       {member, cus::ACTIVEMEMBER},
      {member, cus::TEAM},          {member, cus::CURRENTPOSITION}, {member, cus::COMPANY},
      {member, 0, cus::NOTES_MEMO}, {member, cus::CUSTNUMBER},      {member, cus::EMAIL},
  };
  s.insertControl = hub(Dark::INSERT_2);
  s.changeControl = hub(Dark::CHANGE_2);
  s.deleteControl = hub(Dark::DELETE_2);
  s.askProcedure = kMemberForm;
  return s;
}

fw::BrowseSettings trainingSettings(const HubScheme& scheme, fw::BrowseRange followMember) {
  fw::BrowseSettings s;
  s.list = hub(Dark::LIST1);
  s.tabSheet = hub(Dark::CURRENTTAB_2);
  BrowseOrder complete = BrowseOrder::filterLocator(ord::keycustomer, kTrainingSearch,
                                                    ord::FOLLOWUP, "(ORD:followup > '')");
  BrowseOrder incomplete = BrowseOrder::filterLocator(ord::keycustomer, kTrainingSearch,
                                                      ord::FOLLOWUP, "(ORD:followup = '')");
  complete.range = {followMember};
  incomplete.range = {followMember};
  s.orders = {
      complete,
      incomplete,
      BrowseOrder::filterLocator(ord::namekey, kTrainingSearch, ord::NAME,
                                 "(ORD:followup > '' and CUS:Activemember = 'Yes')"),
      BrowseOrder::filterLocator(ord::namekey, kTrainingSearch, ord::NAME,
                                 "(ORD:followup = '' and CUS:Activemember = 'Yes')"),
      BrowseOrder::filterLocator(ord::namekey, kTrainingSearch, ord::NAME),
      BrowseOrder::stepLocator(ord::followupkey, "(ORD:followup > '')"),
      BrowseOrder::stepLocator(ord::followupkey, "(ORD:followup = SEARCHDATESTART)"),
      BrowseOrder::filterLocator(ord::activekey, "", ord::ACTIVE,
                                 "(ORD:followup = '' and ord:active = 'Yes')"),
  };
  s.tabOrders = {1, 2, 3, 4, 5, 6, 7};
  rt::store::RecordBuffer* training = &dict::record(FileId::Orders);
  rt::store::RecordBuffer* member = &dict::record(FileId::Customer);
  const fw::BrowseColumn active = scheme.activeFromMember
                                      ? fw::BrowseColumn{member, cus::ACTIVEMEMBER}
                                      : fw::BrowseColumn{training, ord::ACTIVE};
  s.columns = {
      {training, ord::NAME},       active,
      {training, ord::FOLLOWUP},   {training, ord::TRANINIG},
      {training, ord::INSTRUCTOR}, {training, 0, ord::NOTES_MEMO},
      {training, ord::CUSTNUMBER},
  };
  // Each row brings its member, whose current active flag the "Active Member" tabs test.
  s.join = {&dict::file(FileId::Customer), cus::KeyCustNumber, {ord::CUSTNUMBER}};
  s.insertControl = hub(Dark::INSERT);
  s.changeControl = hub(Dark::CHANGE);
  s.deleteControl = hub(Dark::DELETE);
  s.askProcedure = kTrainingForm;
  return s;
}

// "Last, First" of the member in the Customer buffer.
std::string displayName(const rt::store::RecordBuffer& member) {
  return std::string(rt::clip(member.text(cus::LASTNAME))) + ", " +
         std::string(rt::clip(member.text(cus::FIRSTNAME)));
}

class MemberHub : public fw::WindowController {
 public:
  explicit MemberHub(const HubScheme& scheme)
      : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                         shell::threadSlots()),
        scheme_(scheme),
        training_(*this, dict::relate(FileId::Orders),
                  withCounts(trainingSettings(scheme, following())), dict::threadData().scope),
        members_(*this, dict::relate(FileId::Customer), withCounts(memberSettings()),
                 dict::threadData().scope) {
    // Orders and the other files related to Customer open with it.
    dict::relate(FileId::Customer).setForcingOpen();
    addFile(dict::relate(FileId::Customer));
    // Choosing a tab refills only the list whose order it changes, never both.
    tabResetForced = false;
  }

 public:
  std::size_t memberRows() const { return members_.rowCount(); }
  std::size_t trainingRows() const { return training_.rowCount(); }

 protected:
  void prepare() override {
    rw::Window& w = window();
    buttons.emplace_back(w.control(hub(Dark::DELETE_3)), fw::kRequestCompleted);
    // SEARCHDATESTART is bound before the lists compile the "Date Search" filter.
    rt::expr::bindName("SEARCHDATESTART", [this] { return Value::ofDate(searchDay_); });
    bound_ = true;
    memberList_ = w.control(hub(Dark::LIST_2));
    trainingList_ = w.control(hub(Dark::LIST1));
    memberSheet_ = w.control(hub(Dark::CURRENTTAB));
    trainingSheet_ = w.control(hub(Dark::CURRENTTAB_2));
    trainingInsert_ = w.control(hub(Dark::INSERT));
    trainingChange_ = w.control(hub(Dark::CHANGE));
    memberInsert_ = w.control(hub(Dark::INSERT_2));
    update_ = w.control(hub(Dark::BUTTON4));
    calendar_ = w.control(hub(Dark::CALENDAR));
    searchDateEntry_ = w.control(hub(Dark::SEARCHDATESTART));
    stats_ = w.control(hub(Dark::BUTTON1));
    bindCounters();
  }

  void afterOpen() override { firstField = memberList_; }

  void kill() override {
    WindowController::kill();
    if (bound_) rt::expr::unbindName("SEARCHDATESTART");
    bound_ = false;
  }

  void callChild(int number) override {
    if (number == kTrainingForm) scheme_.trainingForm();
    if (number == kMemberForm) {
      // The dark form writes the member and its training records together; the training
      // list's view, which reads Customer beside them, lets go of it meanwhile. "Update"
      // fills it again.
      training_.releaseView();
      scheme_.memberForm();
    }
    // Whatever the form answered, the training list re-sorts once the event arrives.
    window().post(rw::Accepted, update_);
  }

  Handled takeEvent() override {
    rw::Window& w = window();
    const int field = w.field();
    // The date is today before the reset that a new training tab brings, so arriving at
    // "Date Search" shows the records completed today.
    if (field != 0 && (field == trainingSheet_ || isTabOf(field, trainingSheet_))) {
      searchDay_ = rt::today();
      const int tab = w.state(trainingSheet_).selected;
      if (tab == kHistoricalTab || tab == kDateSearchTab) {
        // Once hidden they stay hidden until the window closes.
        w.state(w.control(kTrainingSearch)).hidden = true;
        w.state(w.control(hub(Dark::STRING1_2))).hidden = true;
      }
    }
    return WindowController::takeEvent();
  }

  Handled takeFieldEvent() override {
    rw::Window& w = window();
    const int field = w.field();
    if (w.event() == rw::NewSelection && field == trainingSheet_) w.window().focus = trainingList_;
    if (w.event() == rw::NewSelection && field == memberSheet_ &&
        w.state(memberSheet_).selected <= kLastFocusingMemberTab)
      w.window().focus = memberList_;
    if (w.event() == rw::Selected && field == memberList_) {
      if (w.state(trainingSheet_).selected == kActiveCompleteTab) training_.clearSearch();
      training_.reset(true);
    }
    return kContinue;
  }

  Handled takeAccepted() override {
    if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
    rw::Window& w = window();
    const int control = w.field();
    // A highlighted record gone meanwhile: its list has said so and refilled, and the event
    // goes no further (no form, report or export for another record).
    if (control == trainingInsert_ || control == trainingChange_) {
      if (!updateComponents()) return kContinue;
      chooseMember(control == trainingInsert_);
    } else if (control == memberInsert_) {
      // The list starts the new member from a cleared record.
      if (!updateComponents()) return kContinue;
    } else if (control == update_) {
      // The training list refills whatever the lists could load.
      static_cast<void>(updateComponents());
      training_.reset(true);
    } else if (control == calendar_) {
      askDate();
    } else if (control == searchDateEntry_) {
      // A typed date, accepted, refills the list as a date chosen in the calendar does.
      resetComponents(true);
    } else if (control == stats_) {
      if (!updateComponents()) return kContinue;
      openStatistics();
      resetComponents(false);
    } else if (const sheet::ListExportRow* row = exportOf(control)) {
      // The list's rows as they are at the click go to a new workbook.
      if (!updateComponents()) return kContinue;
      (void)sheet::exportList(sheet_, w, *row);  // failures have shown their boxes
      resetComponents(false);
    } else {
      for (const ReportButton& b : kReports)
        if (control == w.control(b.control)) print(b);
    }
    return kContinue;
  }

 private:
  // The training list's range on its "Current Member (Left)" orders: the member highlighted on
  // the left, or, with none, a number no member has, so that those orders stay empty.
  fw::BrowseRange following() {
    return fw::BrowseRange::following(
        0, [this] { return Value::ofNumber(member_ != 0 ? member_ : -1); });
  }

  const sheet::ListExportRow* exportOf(int control) {
    for (const sheet::ListExportRow* row : kExports)
      if (control == window().control(row->button)) return row;
    return nullptr;
  }

  fw::BrowseSettings withCounts(fw::BrowseSettings s) {
    const bool training = s.list == hub(Dark::LIST1);
    s.changed = [this, training] { training ? trainingChanged() : membersChanged(); };
    return s;
  }

  // After every fill or move of the member list: its count, the member the training list
  // follows, the selected member's active flag for the training form.
  void membersChanged() {
    const rt::store::RecordBuffer& member = dict::record(FileId::Customer);
    recordsCount_ = static_cast<std::uint32_t>(members_.rowCount());
    const bool any = members_.rowCount() > 0;
    member_ = any ? member.number(cus::CUSTNUMBER) : 0;
    dict::threadData().selectedActive.set(any ? member.text(cus::ACTIVEMEMBER) : "");
    // A new member: the training list follows when its order is range-limited to it.
    training_.reset(false);
    insertAllowed();
    window().display();
  }

  // After every fill or move of the training list: the counts it feeds. The count under the
  // list is the rows the fill read, not a second pass over the view.
  void trainingChanged() {
    dict::ThreadData& t = dict::threadData();
    const auto rows = static_cast<std::int64_t>(training_.rowCount());
    t.studentsCompleted = static_cast<std::uint32_t>(rows);
    const int tab = window().state(trainingSheet_).selected;
    if (tab == kActiveCompleteTab) t.percent = rows * 100;
    if (tab == kActiveIncompleteTab) t.percent2 = rows * 100;
    t.percent4 = t.percent + t.percent2;
    insertAllowed();
    window().display();
  }

  // A training record needs a member: the highlighted training row's or the highlighted
  // member. With neither list showing a row no member is chosen, and Insert is refused.
  void insertAllowed() {
    if (trainingInsert_ != 0 && request != fw::kViewRequest)
      window().state(trainingInsert_).disabled =
          training_.rowCount() == 0 && members_.rowCount() == 0;
  }

  // The member the training form gets: the highlighted training row's, or for an insert with
  // no training row (or a row without a name) the member highlighted on the left.
  void chooseMember(bool insert) {
    dict::ThreadData& thread = dict::threadData();
    const rt::store::RecordBuffer& training = dict::record(FileId::Orders);
    const rt::store::RecordBuffer& member = dict::record(FileId::Customer);
    std::string name(rt::clip(training.text(ord::NAME)));
    std::int32_t number = training.number(ord::CUSTNUMBER);
    if (insert && (training_.rowCount() == 0 || name.empty())) {
      name = displayName(member);
      number = member.number(cus::CUSTNUMBER);
    }
    thread.selectedName.set(name);
    thread.selectedNumber.set(std::to_string(number));
  }

  void print(const ReportButton& b) {
    if (!updateComponents()) return;
    if (b.oneMember) {
      // The member of the highlighted training row; with no training row, the member
      // highlighted on the left; none: 0.
      dict::threadData().reportMember =
          training_.rowCount() > 0  ? dict::record(FileId::Orders).number(ord::CUSTNUMBER)
          : members_.rowCount() > 0 ? dict::record(FileId::Customer).number(cus::CUSTNUMBER)
                                    : 0;
    }
    if (shell::Procedure report = shell::findProcedure(b.report)) {
      dict::threadData().threadRequest = 0;
      report();
    }
    resetComponents(false);
  }

  void openStatistics() {
    shell::Procedure statistics = shell::findProcedure(scheme_.statistics);
    if (statistics == nullptr) return;
    if (!scheme_.statisticsOnOwnThread) {
      dict::threadData().threadRequest = 0;
      statistics();
      return;
    }
    // All 64 threads in use: the statistics cannot open; the hub goes on.
    if (rt::thread::start(statistics, kStatisticsStack) == 0)
      std::fprintf(stderr, "Crew Ledger: no thread left to start %s\n",
                   std::string(scheme_.statistics).c_str());
  }

  void askDate() {
    // The date is the hub's: a record gone meanwhile changes nothing of it.
    static_cast<void>(updateComponents());
    window().window().focus = trainingList_;
    const rt::CalendarAnswer answer = calendarPopup_.ask("Search a Date", searchDay_);
    if (answer.chosen) {
      searchDay_ = answer.day;
      window().display(searchDateEntry_);
    }
    resetComponents(true);
  }

  // The counters and the searched date, shown through their controls' pictures.
  void bindCounters() {
    rw::Window& w = window();
    auto show = [&w](std::string_view use, std::function<double()> value) {
      const int control = w.control(use);
      if (control == 0) return;
      const rw::ControlDef* def = w.structure().control(control);
      const std::optional<rt::Picture> picture =
          def != nullptr ? rt::Picture::parse(def->picture) : std::nullopt;
      rw::Binding b;
      b.display = [picture, value] {
        return picture ? rt::format(*picture, value()) : std::to_string(value());
      };
      b.update = [](std::string_view) { return true; };  // shown only
      w.bind(control, std::move(b));
    };
    // The window shows on its own thread, so these are always the hub's own counters.
    const dict::ThreadData& t = dict::threadData();
    show(hub(Dark::RECORDSCOUNT_2), [this] { return static_cast<double>(recordsCount_); });
    show(hub(Dark::GLO_STUDENTSCOMPLETED),
         [&t] { return static_cast<double>(t.studentsCompleted); });
    show(hub(Dark::GLO_PERCENT4), [&t] { return static_cast<double>(t.percent4) / 100.0; });
    show(hub(Dark::GLO_PERCENT_2), [&t] { return static_cast<double>(t.percent) / 100.0; });
    show(hub(Dark::GLO_PERCENT2_2), [&t] { return static_cast<double>(t.percent2) / 100.0; });
    const std::optional<rt::Picture> date = rt::Picture::parse("D3");
    rw::Binding b;
    b.display = [this, date] { return date ? rt::format(*date, searchDay_) : std::string(); };
    b.update = [this, date](std::string_view typed) {
      std::int32_t day = 0;
      if (!date || !rt::parseInput(*date, typed, &day, nullptr)) return false;
      searchDay_ = day;
      return true;
    };
    w.bind(searchDateEntry_, std::move(b));
  }

  bool isTabOf(int control, int sheet) {
    const rw::ControlDef* def = window().structure().control(control);
    return def != nullptr && def->type == rw::ControlType::Tab && def->parent == sheet;
  }

  const HubScheme& scheme_;
  // The training list is made first: it takes the window's events and resets before the member
  // list, which then loads the highlighted member last.
  fw::BrowseManager training_;
  fw::BrowseManager members_;
  fw::Calendar calendarPopup_;
  std::int32_t searchDay_ = 0;      // SEARCHDATESTART
  std::uint32_t recordsCount_ = 0;  // RECORDSCOUNT
  std::int32_t member_ = 0;         // the member highlighted on the left; 0 none
  bool bound_ = false;
  sheet::SpreadsheetAutomation sheet_;  // the Excel buttons', for as long as the hub is open
  int memberList_ = 0, trainingList_ = 0, memberSheet_ = 0, trainingSheet_ = 0;
  int trainingInsert_ = 0, trainingChange_ = 0, update_ = 0, calendar_ = 0, searchDateEntry_ = 0;
  int stats_ = 0, memberInsert_ = 0;
};

}  // namespace

void runMemberHub(const HubScheme& scheme) {
  MemberHub hub(scheme);
  hub.run();
}

// The hub's life taken step by step: opened, each queued event taken, killed.
struct DrivenHub::Hub : MemberHub {
  using MemberHub::MemberHub;
  bool open() { return init() == kContinue; }
  void pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) return;
  }
  void close() { kill(); }
};

DrivenHub::DrivenHub(const HubScheme& scheme) : hub_(std::make_unique<Hub>(scheme)) {
  // The benchmark's data are there or it cannot measure anything.
  if (!hub_->open()) std::abort();
  pump();
}

DrivenHub::~DrivenHub() { hub_->close(); }

rt::window::Window& DrivenHub::window() { return hub_->window(); }
void DrivenHub::pump() { hub_->pump(); }
std::size_t DrivenHub::memberRows() const { return hub_->memberRows(); }
std::size_t DrivenHub::trainingRows() const { return hub_->trainingRows(); }

namespace {
constexpr HubScheme kDark{"BrowsesStudents",  Dark::window.module,
                          Dark::window.label, UpdateStudents,
                          UpdateTraining,     /*activeFromMember=*/true,
                          "calcstats",        /*statisticsOnOwnThread=*/false};
constexpr HubScheme kLight{"BrowsesStudents2",  Light::window.module,
                           Light::window.label, UpdateStudents2,
                           UpdateTraining2,     /*activeFromMember=*/false,
                           "calcstats2",        /*statisticsOnOwnThread=*/true};
}  // namespace

const HubScheme& darkHub() { return kDark; }

std::vector<std::string_view> hubProcedureNames() {
  std::vector<std::string_view> names{kDark.statistics, kLight.statistics};
  for (const ReportButton& b : kReports) names.push_back(b.report);
  return names;
}
const HubScheme& lightHub() { return kLight; }

void BrowsesStudents() { runMemberHub(kDark); }
void BrowsesStudents2() { runMemberHub(kLight); }

}  // namespace members
