// The members' reference lists and forms on the desktop, driven with the mouse and keyboard as
// a user would: the toolbar starts each list, Insert opens its form, typing into the entry and
// OK adds a record, typing into the list narrows it, and the close button ends it; in both
// schemes. Screenshots of every list and form land in the build (lists-*.png). The member form
// and the training-record form, which the member hub calls, are opened on a program thread of
// their own with a stored record to change, in both schemes, and shot (forms-*.png); the
// training form's course shows whole in its drop list, 9 dialog units high in the light one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "desktop/desktop_host.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "framework/window_controller.h"
#include "members/procedures.h"
#include "running_program.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

using desktoptest::buttonTipped;
using desktoptest::pumpUntil;
using desktoptest::screenshotPath;
using desktoptest::showsText;

using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;

// One list as the user meets it: its toolbar button, its window's title and the record typed.
struct ListCase {
  const char* button;
  const char* title;
  const char* shot;
  const char* record;
  const char* search;  // narrows the list to the record typed
};

constexpr ListCase kLists[] = {
    {"Courses", "Crew Ledger Courses", "courses", "Water Rescue", "wat"},
    {"Instructors", "Instructors", "instructors", "O'Brien, Pat", "o'b"},
    {"Assigned Teams", "Browse Teams", "teams", "Swift-Water Team 1", "t-w"},
};

// A form the member hub calls, as its hub leaves it: a stored record in the buffer, a change
// request, and (for the training form) the hub's member in the thread's selection.
struct FormCase {
  void (*form)();
  const char* shot;
  const char* cancelTip;
  void (*store)();  // writes the record the form changes and leaves it in the buffer
};

void storeMember() {
  fw::FileAccessManager& members = dict::access(FileId::Customer);
  EXPECT_EQ(members.primeRecord(), fw::kDone);
  rt::store::RecordBuffer& r = members.buffer();
  r.setText(cus::COMPANY, "Lakeside Volunteer Fire Department");
  r.setText(cus::FIRSTNAME, "Margaret");
  r.setText(cus::LASTNAME, "Okonkwo-Lindqvist");
  r.setText(cus::ACTIVEMEMBER, "Yes");
  r.setText(cus::ADDRESS1, "1450 Harbour View Road");
  r.setText(cus::ADDRESS2, "Unit 12");
  r.setText(cus::CITY, "Port Williams");
  r.setText(cus::STATE, "NS");
  r.setText(cus::ZIPCODE, "B0P 1T0");
  r.setText(cus::COUNTRY, "Canada");
  r.setText(cus::PHONENUMBER, "(902) 555-0142");
  r.setText(cus::EXTENSION, "2210");
  r.setText(cus::PHONETYPE, "Work");
  r.setText(cus::PHONENUMBER_COPY, "(902) 555-0199");
  r.setText(cus::PHONETYPE_COPY, "Cellular");
  r.setText(cus::EMAIL, "m.okonkwo-lindqvist@lakeside-vfd.example.org");
  r.setText(cus::WEB, "https://lakeside-vfd.example.org/crew");
  r.setMemo(cus::NOTES_MEMO, "Swift-water technician since 2019.\nCleared for night drills.");
  EXPECT_EQ(members.insert(), fw::kDone);
}

void storeTraining() {
  // The course the record names, shown in the form's drop list of courses.
  fw::FileAccessManager& courses = dict::access(FileId::Courses);
  courses.open();
  EXPECT_EQ(courses.primeRecord(), fw::kDone);
  courses.buffer().setText(dict::cou1::COURSES, "Rope Rescue");
  EXPECT_EQ(courses.insert(), fw::kDone);
  courses.close();
  storeMember();  // a training record belongs to a stored member
  const std::int32_t member = dict::record(FileId::Customer).number(cus::CUSTNUMBER);
  dict::ThreadData& t = dict::threadData();
  t.selectedName.set("Okonkwo-Lindqvist, Margaret");
  t.selectedNumber.set(std::to_string(member));
  t.selectedActive.set("Yes");
  fw::FileAccessManager& orders = dict::access(FileId::Orders);
  EXPECT_EQ(orders.primeRecord(), fw::kDone);
  rt::store::RecordBuffer& r = orders.buffer();
  r.setNumber(ord::CUSTNUMBER, member);
  r.setText(ord::NAME, "Okonkwo-Lindqvist, Margaret");
  r.setText(ord::ACTIVE, "Yes");
  r.setText(ord::TRANINIG, "Rope Rescue");
  r.setNumber(ord::ORDERDATE, rt::dayNumber(2024, 3, 15));
  r.setDate(ord::FOLLOWUP, rt::dayNumber(2024, 4, 2));
  r.setMemo(ord::NOTES_MEMO, "Passed the river crossing on the second attempt.");
  EXPECT_EQ(orders.insert(), fw::kDone);
}

constexpr FormCase kForms[] = {
    {members::UpdateStudents, "member-dark", "Cancels change and Exit", storeMember},
    {members::UpdateStudents2, "member-light", "Cancels change and Exit", storeMember},
    {members::UpdateTraining, "training-dark", "Cancel changes and Exit", storeTraining},
    {members::UpdateTraining2, "training-light", "Cancel changes and Exit", storeTraining},
};

class MembersOnTheDesktop : public desktoptest::RunningProgram<desktop::DesktopHost> {
 public:
  void shot(QWidget* window, const std::string& name) {
    QTest::qWait(50);
    EXPECT_TRUE(window->grab().save(screenshotPath("lists-" + name + ".png"))) << name;
    // And half as large again, laid out for it.
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(desktoptest::shootResized(sub, sub->widget()->size() * 3 / 2,
                                          "lists-" + name + "-enlarged.png"))
        << name;
  }

  // Adds the case's record through the form, narrows the list to it, and closes the list.
  void useList(const ListCase& c, const std::string& scheme) {
    SCOPED_TRACE(std::string(c.button) + " " + scheme);
    ASSERT_TRUE(press(c.button));
    QMdiSubWindow* list = waitForChild(QString::fromUtf8(c.title));
    ASSERT_NE(list, nullptr) << "the list never showed";
    auto* table = list->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);

    QAbstractButton* insert = buttonTipped(list, "Insert a Record");
    ASSERT_NE(insert, nullptr);
    QTest::mouseClick(insert, Qt::LeftButton);
    QMdiSubWindow* form = waitForChild(QStringLiteral("Record Will Be Added"));
    ASSERT_NE(form, nullptr) << "the form never showed";
    auto* entry = form->findChild<QLineEdit*>();
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClicks(entry, QString::fromUtf8(c.record));
    shot(form, std::string(c.shot) + "-form-" + scheme);
    QTest::mouseClick(buttonTipped(form, "Accept data and close the window"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return child(QStringLiteral("Record Will Be Added")) == nullptr; }))
        << "the form stayed open";
    ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() >= 2; }));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::keyClicks(table, QString::fromUtf8(c.search));
    EXPECT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 1; }))
        << "the search did not narrow the list";
    EXPECT_TRUE(pumpUntil([&] { return showsText(list, QString::fromUtf8(c.search)); }))
        << "the search line does not show the search";
    EXPECT_EQ(table->model()->index(0, 0).data().toString().trimmed(), QString::fromUtf8(c.record));
    EXPECT_EQ(table->model()->rowCount(), 1);
    shot(list, std::string(c.shot) + "-" + scheme);

    QTest::mouseClick(buttonTipped(list, "Close Window"), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return child(QString::fromUtf8(c.title)) == nullptr; }));
  }

  // Opens the form on a thread of its own, shoots it and cancels it; the thread then ends.
  void showForm(const FormCase& c) {
    SCOPED_TRACE(c.shot);
    std::atomic<bool> done{false};
    const int thread = rt::thread::start(
        [&c, &done] {
          dict::relate(FileId::Customer).open();
          dict::relate(FileId::Orders).open();
          c.store();
          dict::threadData().threadRequest = fw::kChangeRequest;
          c.form();
          dict::relate(FileId::Orders).close();
          dict::relate(FileId::Customer).close();
          done = true;
        },
        25000);
    ASSERT_NE(thread, 0);
    QMdiSubWindow* form = waitForChild(QStringLiteral("Changing a Member Record"));
    ASSERT_NE(form, nullptr) << "the form never showed";
    QTest::qWait(50);
    const QImage image = form->grab().toImage();
    EXPECT_TRUE(image.save(screenshotPath(std::string("forms-") + c.shot + ".png")));
    if (c.store == storeTraining) {
      QComboBox* course = nullptr;
      for (QComboBox* box : form->findChildren<QComboBox*>())
        if (box->currentText() == QStringLiteral("Rope Rescue")) course = box;
      ASSERT_NE(course, nullptr) << "the record's course is not chosen";
      desktoptest::expectDescendersShow(course);
    }
    // At its least size, and half as large again.
    EXPECT_TRUE(desktoptest::shootResized(form, form->widget()->minimumSize(),
                                          std::string("forms-") + c.shot + "-least.png"));
    EXPECT_TRUE(desktoptest::shootResized(form, form->widget()->size() * 3 / 2,
                                          std::string("forms-") + c.shot + "-enlarged.png"));
    QAbstractButton* cancel = buttonTipped(form, c.cancelTip);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return done.load(); })) << "the form stayed open";
    // The next form has the same caption: this one's window must be gone first.
    EXPECT_TRUE(
        pumpUntil([&] { return child(QStringLiteral("Changing a Member Record")) == nullptr; }));
  }
};

TEST_F(MembersOnTheDesktop, EachListAndFormWithMouseAndKeyboardInBothSchemes) {
  ASSERT_TRUE(start()) << "the frame never showed";
  // A record to stand beside the one added, so that the search has something to leave out.
  for (const ListCase& c : kLists) {
    ASSERT_TRUE(press(c.button));
    QMdiSubWindow* list = waitForChild(QString::fromUtf8(c.title));
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(buttonTipped(list, "Insert a Record"), Qt::LeftButton);
    QMdiSubWindow* form = waitForChild(QStringLiteral("Record Will Be Added"));
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->findChild<QLineEdit*>(), QStringLiteral("Adams, First Aid"));
    QTest::mouseClick(buttonTipped(form, "Accept data and close the window"), Qt::LeftButton);
    ASSERT_TRUE(
        pumpUntil([&] { return child(QStringLiteral("Record Will Be Added")) == nullptr; }));
    QTest::mouseClick(buttonTipped(list, "Close Window"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return child(QString::fromUtf8(c.title)) == nullptr; }));
  }
  for (const ListCase& c : kLists) useList(c, "dark");
  ASSERT_TRUE(press("Light Mode"));
  ASSERT_TRUE(pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; }));
  // The records the dark lists added are there; the light lists add one more each.
  const ListCase light[] = {
      {"Courses", "Crew Ledger Courses", "courses", "Ice Rescue", "ice"},
      {"Instructors", "Instructors", "instructors", "St. Clair, Lee", "st."},
      {"Assigned Teams", "Browse Teams", "teams", "Rope Team", "rope"},
  };
  for (const ListCase& c : light) useList(c, "light");
}

TEST_F(MembersOnTheDesktop, MemberAndTrainingFormsInBothSchemes) {
  ASSERT_TRUE(start()) << "the frame never showed";
  for (const FormCase& c : kForms) showForm(c);
}

}  // namespace
