// The member and training reports and the readiness statistics on the desktop. The real
// program runs; each report is called on a program thread of its own, as a member hub calls it
// on its thread, over one set of members and training records. Its first page, as the preview
// shows it at 150%, lands in the build folder as report-*.png, and each report is printed from
// the preview into report-*.pdf. The statistics window, started from the toolbar in both
// schemes, is shot as stats-*.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <string>
#include <thread>

#include "desktop/desktop_host.h"
#include "desktop/print_preview.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "members/procedures.h"
#include "running_program.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

using desktoptest::pumpUntil;
using desktoptest::screenshotPath;
using desktoptest::showsText;

using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;

struct MemberRow {
  const char* last;
  const char* first;
  const char* active;
  const char* company;
};
constexpr MemberRow kMembers[] = {
    {"Okonkwo-Lindqvist", "Margaret", "Yes", "Lakeside Volunteer Fire Department"},
    {"Baker", "Bob", "Yes", "Harbour Watch"},
    {"Adams", "", "No", "North Station"},
};

struct TrainingRow {
  int member;  // from 1, in kMembers
  const char* course;
  const char* instructor;
  int year, month, day;  // 0: not completed
  const char* active;
};
constexpr TrainingRow kTraining[] = {
    {1, "Swift-Water Rescue Technician", "St. Clair, Lee", 2024, 4, 2, "Yes"},
    {1, "CPR and AED", "O'Brien, Pat", 2023, 11, 20, "Yes"},
    {1, "Rope Rescue Operations", "", 0, 0, 0, "Yes"},
    {2, "First Aid", "O'Brien, Pat", 2024, 1, 10, "Yes"},
    {2, "Ice Rescue", "", 0, 0, 0, "Yes"},
    {3, "Hazardous Materials Awareness", "", 0, 0, 0, "No"},
};

// Members and their training records, written through the files' managers.
void storeFixture() {
  dict::relate(FileId::Customer).open();
  dict::relate(FileId::Orders).open();
  for (const MemberRow& m : kMembers) {
    fw::FileAccessManager& members = dict::access(FileId::Customer);
    EXPECT_EQ(members.primeRecord(), fw::kDone);
    rt::store::RecordBuffer& r = members.buffer();
    r.setText(cus::LASTNAME, m.last);
    r.setText(cus::FIRSTNAME, m.first);
    r.setText(cus::ACTIVEMEMBER, m.active);
    r.setText(cus::COMPANY, m.company);
    EXPECT_EQ(members.insert(), fw::kDone);
  }
  for (const TrainingRow& t : kTraining) {
    const MemberRow& m = kMembers[t.member - 1];
    fw::FileAccessManager& orders = dict::access(FileId::Orders);
    EXPECT_EQ(orders.primeRecord(), fw::kDone);
    rt::store::RecordBuffer& r = orders.buffer();
    r.setNumber(ord::CUSTNUMBER, t.member);
    r.setText(ord::NAME, std::string(m.last) + ", " + m.first);
    r.setText(ord::TRANINIG, t.course);
    r.setText(ord::INSTRUCTOR, t.instructor);
    r.setText(ord::ACTIVE, t.active);
    r.setDate(ord::FOLLOWUP, t.year == 0 ? 0 : rt::dayNumber(t.year, t.month, t.day));
    EXPECT_EQ(orders.insert(), fw::kDone);
  }
  dict::relate(FileId::Orders).close();
  dict::relate(FileId::Customer).close();
}

struct ReportCase {
  void (*report)();
  const char* name;   // of the output files
  const char* title;  // the preview's, the report structure's
};
constexpr ReportCase kReports[] = {
    {members::printstudentlist, "member-list", "Customer Report"},
    {members::printstudentlist2, "active-member-list", "Customer Report"},
    {members::parintallcurrentstudent, "history", "Orders Report"},
    {members::parintcertificate, "certificate", "Orders Report"},
    {members::printallrecrds2, "training-completed", "Orders Report"},
    {members::printallfollowupsallstudents, "training-not-completed", "Orders Report"},
};

// The pages a PDF file holds; -1 when it is no PDF.
int pdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = file.readAll();
  return pdf.startsWith("%PDF") ? static_cast<int>(pdf.count("/MediaBox")) : -1;
}

class ReportsOnTheDesktop : public desktoptest::RunningProgram<desktop::DesktopHost> {
 public:
  // The report as a hub calls it, for the first member; its first page shot, all its pages
  // printed into a PDF file from the preview.
  void printReport(const ReportCase& c) {
    SCOPED_TRACE(c.name);
    const QString pdf = screenshotPath(std::string("report-") + c.name + ".pdf");
    QFile::remove(pdf);
    host.printer().setOutputFormat(QPrinter::PdfFormat);
    host.printer().setOutputFileName(pdf);
    const bool finished = onProgramThread(
        [&c] {
          dict::threadData().reportMember = 1;
          c.report();
        },
        [&] {
          desktop::PrintPreview* preview = nullptr;
          ASSERT_TRUE(pumpUntil([&] {
            preview = qobject_cast<desktop::PrintPreview*>(QApplication::activeModalWidget());
            return preview != nullptr && preview->isVisible();
          })) << "no preview";
          EXPECT_EQ(preview->windowTitle(), QString::fromUtf8(c.title));
          preview->setZoom(QStringLiteral("150%"));
          QTest::qWait(20);
          EXPECT_TRUE(preview->pageView()->grab().save(
              screenshotPath(std::string("report-") + c.name + ".png")));
          preview->action(desktop::PrintPreview::Command::Print)->trigger();
        });
    ASSERT_TRUE(finished) << "the report never ended";
    EXPECT_EQ(pdfPages(pdf), 1);
  }

  // The statistics window from the toolbar: its figures as shown, then a shot of it.
  void showStatistics(const std::string& scheme) {
    SCOPED_TRACE(scheme);
    ASSERT_TRUE(press("Quick Stats."));
    const QString title = QStringLiteral("Calculated by Individual Training Sessions Required");
    QMdiSubWindow* window = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (window = child(title)) != nullptr; }));
    // 3 of the 5 active training records are complete; the inactive one counts nowhere.
    for (const char* text : {"Active Training Complete:", "Active Training Incomplete:",
                             "Overall Readiness:", "3", "2", "60.00", "%"})
      EXPECT_TRUE(pumpUntil([&] { return showsText(window, QString::fromUtf8(text)); })) << text;
    QTest::qWait(50);
    EXPECT_TRUE(window->grab().save(screenshotPath("stats-" + scheme + ".png")));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
      if (button->toolTip() == QStringLiteral("Cancel Operation"))
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return child(title) == nullptr; }));
  }
};

TEST_F(ReportsOnTheDesktop, EachReportsFirstPageShotAndPrinted) {
  ASSERT_TRUE(start()) << "the frame never showed";
  ASSERT_TRUE(onProgramThread(storeFixture));
  for (const ReportCase& c : kReports) printReport(c);
}

TEST_F(ReportsOnTheDesktop, StatisticsInBothSchemes) {
  ASSERT_TRUE(start()) << "the frame never showed";
  ASSERT_TRUE(onProgramThread(storeFixture));
  showStatistics("dark");
  ASSERT_TRUE(press("Light Mode"));
  ASSERT_TRUE(pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; }));
  showStatistics("light");
}

}  // namespace
