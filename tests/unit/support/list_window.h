// A small list window for the browse manager's tests: its structure, a list procedure whose
// form is a stand-in the test gives, and the instructors file as fixture data.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/window_controller.h"
#include "runtime/window/structure.h"

namespace testsupport {

namespace rw = rt::window;
using dict::FileId;
namespace emp = dict::emp;

// A list window: the list, a sheet of two tabs, the search display and the list's buttons.
inline constexpr const char* kListStructure = R"(module test$browse
window P1$QUICKWINDOW
  title "Instructors"
  at 0 0 300 200
  control 1 list ?BROWSE:1
    at 8 20 280 140
    format "80L(2)|M~Last Name~@s20@80L(2)|M~First Name~@s20@"
  control 2 sheet ?CURRENTTAB
    at 4 4 292 190
  control 3 tab ?TAB1
    text "By Last Name"
    parent 2
  control 4 tab ?TAB2
    text "By Name"
    parent 2
  control 5 string ?FILTERENTRY:1
    at 8 170 100 10
    picture "s20"
  control 6 button ?Insert
    text "&Insert"
  control 7 button ?Change
    text "&Change"
  control 8 button ?Delete
    text "&Delete"
  control 9 button ?Select
    text "&Select"
  control 10 button ?Close
    text "&Close"
end
)";

inline const rw::WindowStructure& listStructure() {
  static const std::vector<rw::WindowStructure> parsed = [] {
    std::vector<rw::WindowStructure> out;
    std::string error;
    if (!rw::parseStructures("test$browse", kListStructure, &out, &error)) ADD_FAILURE() << error;
    return out;
  }();
  return parsed.front();
}

// A list procedure whose child form is a stand-in the test gives: it sees the request on the
// thread, works on the record buffer and leaves its response.
class ListProcedure : public fw::WindowController {
 public:
  using Form = std::function<int(int request)>;

  explicit ListProcedure(Form form)
      : WindowController("TestList", listStructure(), slots()), form_(std::move(form)) {}

  static fw::ThreadSlots slots() {
    auto& td = dict::threadData();
    return {&td.threadRequest, &td.threadResponse, &td.threadVcrRequest};
  }

  // Opens the window as the event loop would, with the request the caller left.
  void start(int withRequest = 0) {
    dict::threadData().threadRequest = static_cast<std::uint8_t>(withRequest);
    driven_ = true;
    ASSERT_EQ(init(), kContinue);
    pump();
  }
  // Runs every event queued; false once the window closed.
  bool pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) return open_ = false;
    return open_;
  }
  // Kills the window once, when the test drove it with start().
  void finish() {
    if (driven_ && !finished_) kill();
    finished_ = true;
  }
  ~ListProcedure() override { finish(); }

  std::vector<int> requests;  // every request the form was called with

 protected:
  void callChild(int number) override {
    EXPECT_EQ(number, 1);
    auto& td = dict::threadData();
    requests.push_back(td.threadRequest);
    const int request = td.threadRequest;
    td.threadRequest = 0;
    td.threadResponse = static_cast<std::uint8_t>(form_ ? form_(request) : 2);
  }

 private:
  Form form_;
  bool open_ = true;
  bool driven_ = false;
  bool finished_ = false;
};

inline void addInstructor(const std::string& last, const std::string& first,
                          const std::string& name) {
  auto& rec = dict::record(FileId::Employee);
  rec.clear();
  rec.setText(emp::LASTNAME, last);
  rec.setText(emp::FIRSTNAME, first);
  rec.setText(emp::NAME, name);
  auto& employees = dict::relate(FileId::Employee);
  employees.open();
  EXPECT_EQ(dict::access(FileId::Employee).insert(), fw::kDone);
  employees.close();
}

// The instructors by last name (tab 1) and by name (tab 2), each with a filter locator.
inline fw::BrowseSettings instructors() {
  fw::BrowseSettings s;
  s.list = "?BROWSE:1";
  s.tabSheet = "?CURRENTTAB";
  s.orders = {
      fw::BrowseOrder::filterLocator(emp::keylastname, "?FILTERENTRY:1", emp::LASTNAME),
      fw::BrowseOrder::filterLocator(emp::keyname, "?FILTERENTRY:1", emp::NAME),
  };
  s.tabOrders = {1, 2};
  auto* rec = &dict::record(FileId::Employee);
  s.columns = {{rec, emp::LASTNAME}, {rec, emp::FIRSTNAME}};
  s.insertControl = "?Insert";
  s.changeControl = "?Change";
  s.deleteControl = "?Delete";
  s.selectControl = "?Select";
  return s;
}

}  // namespace testsupport
