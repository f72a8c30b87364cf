// historic and historic2: one window procedure over the two schemes' structures.
#include "exercises/historic.h"

#include <string>

#include "dictionary/thread_data.h"
#include "exercises/excel_rows.h"
#include "exercises/procedures.h"
#include "runtime/clock.h"
#include "runtime/expr/bindings.h"
#include "runtime/picture.h"
#include "shell/procedures.h"
#include "windows/crewledger002.h"
#include "windows/crewledger005.h"

namespace exercises {

namespace {

namespace rw = rt::window;
namespace pat = dict::pat;
namespace cus = dict::cus;
using dict::FileId;
using Dark = windows::crewledger002::P76_QUICKWINDOW;
using Light = windows::crewledger005::P84_QUICKWINDOW;

// The use name of a control of the window, which the light window has too.
consteval std::string_view historic(rw::ControlRef control) { return rw::sharedBy<Light>(control); }

// The member's team order: the participation's team and last name, then the member's current
// team.
fw::BrowseOrder byTeam() {
  fw::BrowseOrder o = fw::BrowseOrder::filterLocator(
      pat::KeyTeam, std::string(historic(Dark::SEARCHING)), pat::TEAM);
  o.appended = "+CUS:Team";
  return o;
}

// The participations' orders, one per tab of ?CURRENTTAB in tab order. The age filters keep
// the participations, not the members, older than 186 days and 365 days; a participation with
// no date is older than both.
fw::BrowseSettings participationSettings() {
  using O = fw::BrowseOrder;
  fw::BrowseSettings s;
  s.list = historic(Dark::LIST_3);
  s.tabSheet = historic(Dark::CURRENTTAB);
  s.orders = {
      O::filterLocator(pat::keyfirstname, std::string(historic(Dark::SEARCHING)), pat::NAME),
      O::plain(pat::keydate),
      O::plain(pat::keydate, "(Pat:Date = datesearch)"),
      O::filterLocator(pat::keynames, std::string(historic(Dark::SEARCHING)), pat::EXNAME),
      byTeam(),
      O::filterLocator(pat::exteamkey, std::string(historic(Dark::SEARCHING)), pat::EXTEAM),
      O::stepLocator(pat::keydate, "(Pat:date < today() - 186)"),
      O::stepLocator(pat::keydate, "(Pat:date < today() - 365)"),
  };
  s.tabOrders = {1, 2, 3, 4, 5, 6, 7, 8};
  rt::store::RecordBuffer* rec = &dict::record(FileId::Patic);
  for (int field :
       {pat::NAME, pat::LASTNAME, pat::EXNAME, pat::DATE, pat::TEAM, pat::EXTEAM, pat::POSITION})
    s.columns.push_back({rec, field});
  // Every participation shows once; the member's record, when there is one, comes with it.
  s.join = {&dict::file(FileId::Customer), cus::KeyCustNumber, {pat::CUSNUMBER}};
  s.askProcedure = 0;
  return s;
}

// The active members with no participation: the join brings a member's participation, or a
// cleared one whose member number matches no member.
fw::BrowseSettings neverExercisedSettings() {
  using O = fw::BrowseOrder;
  constexpr const char* kNever = "(CUS:CustNumber <> Pat:cusnumber and cus:activemember = 'Yes')";
  fw::BrowseSettings s;
  s.list = historic(Dark::LIST);
  s.orders = {O::filterLocator(cus::keylastname, std::string(historic(Dark::SEARCHNEEDED)),
                               cus::LASTNAME, kNever),
              O::filterLocator(cus::yeamskey, std::string(historic(Dark::SEARCHNEEDED)), cus::TEAM,
                               kNever)};
  s.tabSheet = historic(Dark::SHEET1);
  s.tabOrders = {1, 2};
  rt::store::RecordBuffer* rec = &dict::record(FileId::Customer);
  for (int field :
       {cus::LASTNAME, cus::FIRSTNAME, cus::TEAM, cus::ACTIVEMEMBER, cus::CURRENTPOSITION})
    s.columns.push_back({rec, field});
  s.join = {&dict::file(FileId::Patic), pat::keycustnumber, {cus::CUSTNUMBER}};
  s.askProcedure = 0;
  return s;
}

const rt::Picture& datePicture() {
  static const rt::Picture picture = *rt::Picture::parse("d3");
  return picture;
}

}  // namespace

HistoricWindow::HistoricWindow(const HistoricScheme& scheme)
    : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                       shell::threadSlots()),
      scheme_(scheme),
      participations_(*this, dict::relate(FileId::Patic), participationSettings(),
                      dict::threadData().scope),
      neverExercised_(*this, dict::relate(FileId::Customer), neverExercisedSettings(),
                      dict::threadData().scope),
      dateSearch_(rt::today()) {
  dict::relate(FileId::Customer).setForcingOpen();
  addFile(dict::relate(FileId::Customer));
  addFile(dict::relate(FileId::Exercise));
  addFile(dict::relate(FileId::Patic));
  // A tab refills only the list whose order it changes; both lists reload when the window
  // regains the focus and after the calendar.
  tabResetForced = false;
  // The "Date Search" filter reads the window's date each time the list fills.
  rt::expr::bindName("datesearch", [this] { return rt::expr::Value::ofDate(dateSearch_); });
}

HistoricWindow::~HistoricWindow() { rt::expr::unbindName("datesearch"); }

void HistoricWindow::prepare() {
  addListCloseButton(historic(Dark::CLOSE));
  if (const int entry = window().control(historic(Dark::DATESEARCH))) {
    window().bind(entry, {[this] { return rt::format(datePicture(), dateSearch_); },
                          [this](std::string_view typed) {
                            return rt::parseInput(datePicture(), typed, &dateSearch_, nullptr);
                          }});
  }
}

HistoricWindow::Handled HistoricWindow::takeWindowEvent() {
  const Handled result = WindowController::takeWindowEvent();
  if (window().event() == rw::OpenWindow) {
    // The lists were filled before the window opened; the counts stay as they are now.
    dateSearch_ = rt::today();
    window().display();
    show(historic(Dark::WITHOUT), "n-7", participations_.rowCount());
    show(historic(Dark::WITH), "n-8", neverExercised_.rowCount());
  }
  return result;
}

HistoricWindow::Handled HistoricWindow::takeAccepted() {
  rw::Window& w = window();
  const int control = w.field();
  const bool exercised = control == w.control(scheme_.exercised->button);
  if (exercised && scheme_.exportsFirst) exportList(*scheme_.exercised);
  if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
  // Nothing is exported or printed for a highlighted record gone meanwhile: its list has said
  // so and refilled.
  if (exercised && !scheme_.exportsFirst) {
    if (updateComponents()) exportList(*scheme_.exercised);
  } else if (control == w.control(exercises::kExportNotExercised.button)) {
    if (updateComponents()) exportList(exercises::kExportNotExercised);
  } else if (control == w.control(historic(Dark::BUTTON1))) {
    print(withhistory);
  } else if (control == w.control(historic(Dark::BUTTON1_2))) {
    print(withouthistory);
  } else if (control == w.control(historic(Dark::CALENDAR))) {
    pickDate();
  } else if (control == w.control(historic(Dark::DATESEARCH))) {
    // A typed date, accepted, refills the list as a date chosen in the calendar does.
    resetComponents(true);
  }
  return kContinue;
}

HistoricWindow::Handled HistoricWindow::takeFieldEvent() {
  // Once the "Date Search" tab itself reports an event, the search text is no longer shown.
  if (const int tab = window().control(historic(Dark::TAB3_2));
      tab != 0 && window().field() == tab) {
    if (const int searching = window().control(historic(Dark::SEARCHING)))
      window().state(searching).hidden = true;
  }
  return kContinue;
}

void HistoricWindow::show(std::string_view use, const char* picture, std::size_t value) {
  const int control = window().control(use);
  const auto p = rt::Picture::parse(picture);
  if (control != 0 && p) window().state(control).value = rt::format(*p, static_cast<double>(value));
}

void HistoricWindow::exportList(const sheet::ListExportRow& row) {
  (void)sheet::exportList(sheet_, window(), row);  // failures have shown their boxes
}

void HistoricWindow::print(void (*report)()) {
  // The report reads the thread's record buffers as the lists leave them.
  if (!updateComponents()) return;
  dict::threadData().threadRequest = 0;
  report();
  resetComponents(false);
}

void HistoricWindow::pickDate() {
  // The date is the window's: a record gone meanwhile changes nothing of it.
  static_cast<void>(updateComponents());
  const rt::CalendarAnswer answer = calendar_.ask("Select a Date", dateSearch_);
  if (answer.chosen) {
    dateSearch_ = answer.day;
    window().display(window().control(historic(Dark::DATESEARCH)));
  }
  // The "Date Search" filter takes the date at once.
  resetComponents(true);
}

void historic() {
  HistoricWindow window(kHistoricDark);
  window.run();
}

void historic2() {
  HistoricWindow window(kHistoricLight);
  window.run();
}

}  // namespace exercises
