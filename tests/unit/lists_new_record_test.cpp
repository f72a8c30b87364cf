// A new record starts blank in every list window: Insert on a list whose highlighted record has
// every field and memo filled opens a form whose record holds nothing of it. Saved untouched,
// the new record is blank but for its key, the list's range values, the file's defaults and
// number and the form's own prime values; cancelled untouched, the form asks nothing and
// leaves no record.
//
// Each list procedure runs on the test's own thread: the steps of a window are delivered when
// it first shows, and its loop ends once they are used up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "members/procedures.h"
#include "runtime/date.h"
#include "runtime/text.h"
#include "support/program.h"

namespace {

using dict::FileId;
using rt::store::FieldType;
using rt::store::RecordBuffer;
namespace cus = dict::cus;
namespace ord = dict::ord;
namespace act = dict::act;

// Presses the buttons given for a procedure in each of its windows as it first shows.
class ScriptHost : public rt::HeadlessHost {
 public:
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override {
    std::vector<std::string> presses;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (opened_.insert(snapshot->id).second) {
        if (auto it = presses_.find(snapshot->procedure); it != presses_.end())
          presses = it->second;
      }
    }
    for (const std::string& use : presses) {
      const auto* control = snapshot->control(use);
      ASSERT_NE(control, nullptr) << snapshot->procedure << " has no " << use;
      rt::window::Input input;
      input.kind = rt::window::Input::Kind::Press;
      input.window = snapshot->id;
      input.control = control->def->number;
      EXPECT_TRUE(rt::window::deliver(input));
    }
    HeadlessHost::showWindow(std::move(snapshot));
  }
  // A window's number is given again once it closed.
  void closeWindow(int id) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      opened_.erase(id);
    }
    HeadlessHost::closeWindow(id);
  }
  void press(std::string procedure, std::vector<std::string> uses) {
    std::lock_guard<std::mutex> guard(lock_);
    presses_[std::move(procedure)] = std::move(uses);
  }

 private:
  std::mutex lock_;  // guards the maps
  std::map<std::string, std::vector<std::string>> presses_;
  std::set<int> opened_;
};

// Every field of a record filled: a text with its field's name (cut to its width), a number
// 7, a date 5 January 2024; every memo "memo".
void fillEveryField(RecordBuffer& rec) {
  const rt::store::FileLayout& layout = rec.layout();
  for (int f = 1; f <= layout.fieldCount(); ++f) {
    const std::string& name = layout.field(f).name;
    switch (layout.field(f).type) {
      case FieldType::String:
        rec.setText(f, name.substr(name.find(':') + 1));
        break;
      case FieldType::Date:
        rec.setDate(f, rt::dayNumber(2024, 1, 5));
        break;
      case FieldType::Long:
      case FieldType::Byte:
        rec.setNumber(f, 7);
        break;
    }
  }
  for (int m = 0; m < layout.memoCount(); ++m) rec.setMemo(m, "memo");
}

// A record written through the file's access manager: primed (defaults and number), every
// field filled, then `adjust`.
void addFilled(FileId file, void (*adjust)(RecordBuffer&) = nullptr) {
  fw::FileAccessManager& a = dict::access(file);
  ASSERT_EQ(a.use(), fw::kDone);
  ASSERT_EQ(a.primeRecord(), fw::kDone);
  // The member number is the one reserved.
  const RecordBuffer primed = a.buffer();
  fillEveryField(a.buffer());
  if (file == FileId::Customer)
    a.buffer().setNumber(cus::CUSTNUMBER, primed.number(cus::CUSTNUMBER));
  if (adjust) adjust(a.buffer());
  ASSERT_EQ(a.insert(), fw::kDone);
}

// The member hub's fixture: one active member, with no address for the training record to
// copy, and one completed training record of that member with every field and memo filled.
void memberWithTraining() {
  addFilled(FileId::Customer, [](RecordBuffer& r) {
    r.setText(cus::ACTIVEMEMBER, "Yes");
    for (int f : {cus::COMPANY, cus::ADDRESS1, cus::ADDRESS2, cus::CITY, cus::STATE, cus::ZIPCODE,
                  cus::COUNTRY})
      r.setText(f, "");
  });
  addFilled(FileId::Orders, [](RecordBuffer& r) {
    r.setNumber(ord::CUSTNUMBER, 1);
    r.setText(ord::NAME, "Adams, Alice");
  });
}

// A field's value as text: a text without its trailing blanks, a number or day number in
// digits.
std::string valueOf(const RecordBuffer& rec, int field) {
  switch (rec.layout().field(field).type) {
    case FieldType::String:
      return std::string(rt::clip(rec.text(field)));
    case FieldType::Date:
      return std::to_string(rec.date(field));
    case FieldType::Long:
    case FieldType::Byte:
      break;
  }
  return std::to_string(rec.number(field));
}

const std::string kToday = std::to_string(rt::dayNumber(2024, 3, 14));

struct ListCase {
  const char* what;
  void (*list)();
  const char* listProcedure;
  const char* insert;  // the list's Insert button
  const char* form;
  FileId file;
  // The fields the new record holds (name, value as text); every other one blank or 0, and
  // every memo empty.
  std::map<std::string, std::string> kept = {};
  bool asksToAddAnother = false;  // "Record Added" after OK, answered No
  // The member hub's fixture: a member with a training record; otherwise one record of the
  // list's own file, with every field filled.
  bool hub = false;
};

// A failing case names its list.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

const ListCase kLists[] = {
    {"courses", members::Courses, "Courses", "?INSERT:4", "updatecourses", FileId::Courses},
    {"instructors", members::Instructors, "Instructors", "?INSERT:4", "updateemployee",
     FileId::Employee},
    {"teams", members::browseteams, "browseteams", "?INSERT:3", "UpdateTeams", FileId::Teams},
    {"exercises", exercises::Exercise, "Exercise", "?INSERT:4", "UpdateExercises",
     FileId::Exercise},
    {"action items",
     exercises::BROWSEACTIONITEMS,
     "BROWSEACTIONITEMS",
     "?INSERT:3",
     "UpdateAction",
     FileId::Action,
     {{"ACT:ENTRYDATE", kToday}}},
    {"members",
     members::BrowsesStudents,
     "BrowsesStudents",
     "?INSERT:2",
     "UpdateStudents",
     FileId::Customer,
     {{"CUS:CUSTNUMBER", "2"}, {"CUS:POTENCIAL", "2"}},
     /*asksToAddAnother=*/true,
     /*hub=*/true},
    // For the member of the highlighted training row, as the hub chooses it.
    {"training",
     members::BrowsesStudents,
     "BrowsesStudents",
     "?INSERT",
     "UpdateTraining",
     FileId::Orders,
     {{"ORD:CUSTNUMBER", "1"},
      {"ORD:NAME", "Adams, Alice"},
      {"ORD:ACTIVE", "Yes"},
      {"ORD:ORDERDATE", kToday},
      {"ORD:FOLLOWUPCOMPLETE", "No"}},
     /*asksToAddAnother=*/false,
     /*hub=*/true},
};

class NewRecordTest : public testsupport::ProgramTest,
                      public ::testing::WithParamInterface<ListCase> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    rt::setHost(&script);
    if (GetParam().hub)
      memberWithTraining();
    else
      addFilled(GetParam().file);
  }

  // Opens the list, presses its Insert button, then `formButton` in the form.
  void insertThenPress(const char* formButton) {
    const ListCase& c = GetParam();
    script.press(c.listProcedure, {c.insert});
    script.press(c.form, {formButton});
    c.list();
  }

  // The file's records, through a data file of the test's own; the last one added.
  std::int64_t records(std::unique_ptr<RecordBuffer>* last = nullptr) {
    rt::store::DataFile file(dict::layoutOf(GetParam().file));
    EXPECT_EQ(file.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
    if (last) {
      EXPECT_EQ(file.setEnd(-1), rt::store::kNoError);
      EXPECT_EQ(file.previous(), rt::store::kNoError);
      *last = std::make_unique<RecordBuffer>(file.buffer());
    }
    return file.records();
  }

  ScriptHost script;
};

TEST_P(NewRecordTest, SavedUntouchedTheNewRecordHoldsNothingOfTheHighlightedOne) {
  const ListCase& c = GetParam();
  const std::int64_t before = records();
  if (c.asksToAddAnother) script.answer(rt::kButtonNo);
  insertThenPress("?OK");
  std::unique_ptr<RecordBuffer> added;
  ASSERT_EQ(records(&added), before + 1);
  const rt::store::FileLayout& layout = added->layout();
  for (int f = 1; f <= layout.fieldCount(); ++f) {
    const std::string& name = layout.field(f).name;
    const auto kept = c.kept.find(name);
    const std::string blank = layout.field(f).type == FieldType::String ? "" : "0";
    EXPECT_EQ(valueOf(*added, f), kept != c.kept.end() ? kept->second : blank) << name;
  }
  for (int m = 0; m < layout.memoCount(); ++m) EXPECT_EQ(added->memo(m), "") << layout.memo(m).name;
}

TEST_P(NewRecordTest, CancelledUntouchedTheFormAsksNothingAndLeavesNoRecord) {
  const std::int64_t before = records();
  insertThenPress("?CANCEL");
  EXPECT_TRUE(host.shown().empty() && script.shown().empty());
  EXPECT_EQ(records(), before);
}

INSTANTIATE_TEST_SUITE_P(Lists, NewRecordTest, ::testing::ValuesIn(kLists), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
});

}  // namespace
