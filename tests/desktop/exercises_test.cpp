// The exercises on the desktop, as a user meets them: the list from the toolbar, the exercise
// form on each tab with its participants and a photo chosen through the real file dialog, the
// participant form and the member picker, and the first page of the exercise report (the role
// players' box one line high shows its line whole); the
// historic window, the action items and a landscape action-item report page; in both schemes.
// Screenshots land in the build (exercises-*.png). Pictures that are not pictures, are damaged or
// are too large show nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/desktop_host.h"
#include "desktop/file_dialog.h"
#include "desktop/page_painter.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "members/procedures.h"
#include "running_program.h"
#include "runtime/date.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

using desktoptest::buttonTexted;
using desktoptest::buttonTipped;
using desktoptest::clickWhenEnabled;
using desktoptest::pumpUntil;
using desktoptest::screenshotPath;
using dict::FileId;
namespace exe = dict::exe;
namespace pat = dict::pat;
namespace cus = dict::cus;

// The desktop host, with the report's first page drawn to a PNG instead of the preview.
class ShootingHost : public desktoptest::ForwardingHost {
 public:
  rt::PreviewAnswer showPreview(const rt::PreviewRequest& request) override {
    const rt::report::PageModel& model = *request.pages;
    constexpr int kDpi = 100;
    QImage image(model.paperWidth * kDpi / 1000, model.paperHeight * kDpi / 1000,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!model.pages.empty()) {
      QPainter painter(&image);
      desktop::paintPage(painter, model, model.pages.front(), kDpi / 1000.0);
    }
    std::lock_guard lock(mutex);
    reportPage = image;
    previews++;
    return {};
  }
  std::mutex mutex;
  QImage reportPage;
  int previews = 0;
};

void storeFixture() {
  const auto insert = desktoptest::insertRecord;
  for (const char* team : {"Red Watch", "Swift Water"})
    insert(FileId::Teams,
           [team](rt::store::RecordBuffer& r) { r.setText(dict::tea::TEAMS, team); });
  insert(FileId::Customer, [](rt::store::RecordBuffer& r) {
    r.setText(cus::LASTNAME, "Okonkwo-Lindqvist");
    r.setText(cus::FIRSTNAME, "Margaret");
    r.setText(cus::TEAM, "Swift Water");
    r.setText(cus::CURRENTPOSITION, "Swift-Water Rescue Technician");
    r.setText(cus::COMPANY, "Lakeside Volunteer Fire Department");
    r.setText(cus::EMAIL, "m.okonkwo@lakeside-vfd.example.org");
  });
  insert(FileId::Exercise, [](rt::store::RecordBuffer& r) {
    r.setText(exe::NAME, "Harbour Ammonia Release");
    r.setDate(exe::DATE, rt::dayNumber(2024, 3, 9));
    r.setText(exe::TEAM, "Red Watch");
    r.setText(exe::ASSET, "Cold Storage Plant 2");
    r.setText(exe::REF, "EX-2024-07");
    r.setText(exe::TYPE, "Full-scale field exercise");
    r.setText(exe::START, "0830");
    r.setText(exe::STOP, "1215");
    r.setText(exe::COORDINATOR, "D. Fraser");
    r.setText(exe::A1, "Yes");
    r.setText(exe::A2, "No");
    r.setText(exe::A4, "NA");
    r.setText(exe::A5, "Imp. Required");
    r.setText(exe::EMPHOTO, "Photos/old.png");
    r.setMemo(exe::ROLEPLAYERS_MEMO, "Port authority, two casualty actors");
    r.setMemo(exe::OBJECTIVES_MEMO,
              "Test the shelter-in-place call.\nCheck the decontamination line.");
    r.setMemo(exe::SCENARIO_MEMO, "A valve fails during unloading; a plume drifts over the quay.");
    r.setMemo(exe::OBSERVATIONS_MEMO, "Radios on channel 3 were unreadable near the compressors.");
  });
  insert(FileId::Patic, [](rt::store::RecordBuffer& r) {
    r.setText(pat::NAME, "Okonkwo-Lindqvist");
    r.setText(pat::LASTNAME, "Margaret");
    r.setText(pat::TEAM, "Swift Water");
    r.setText(pat::EXTEAM, "Red Watch");
    r.setText(pat::EXNAME, "Harbour Ammonia Release");
    r.setText(pat::POSITION, "Swift-Water Rescue Technician");
    r.setDate(pat::DATE, rt::dayNumber(2024, 3, 9));
    r.setNumber(pat::CUSNUMBER, 1);
  });
}

// A picture file the photo can show.
void writePicture(const std::filesystem::path& path, QColor colour) {
  std::filesystem::create_directories(path.parent_path());
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.drawEllipse(110, 50, 100, 100);
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

class ExercisesOnTheDesktop : public desktoptest::RunningProgram<ShootingHost> {
 public:
  bool start() { return startWith(storeFixture); }
  void shot(QWidget* window, const std::string& name) {
    QTest::qWait(80);
    EXPECT_TRUE(window->grab().save(screenshotPath("exercises-" + name + ".png"))) << name;
  }
  // The window half as large again, laid out for it.
  void enlargedShot(QMdiSubWindow* window, const std::string& name) {
    EXPECT_TRUE(desktoptest::shootResized(window, window->widget()->size() * 3 / 2,
                                          "exercises-" + name + "-enlarged.png"))
        << name;
  }
  // Every shown control lies inside the window, but the "Imp. Required" radios, which the
  // form places beyond its right edge.
  static void expectInside(QMdiSubWindow* sub, const std::string& name) {
    QWidget* inside = sub->widget();
    const QRect area = inside->rect();
    for (QWidget* w : inside->findChildren<QWidget*>()) {
      if (!w->isVisible() || w->parentWidget() != inside) continue;
      if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->text() == "Imp. Required")
        continue;
      const QRect at(w->mapTo(inside, QPoint(0, 0)), w->size());
      if (w->inherits("QButtonGroup") || at.width() == 0) continue;
      EXPECT_TRUE(area.contains(at.topLeft()) && at.right() <= area.right() + 1 &&
                  at.bottom() <= area.bottom() + 1)
          << name << ": " << w->metaObject()->className() << " at " << at.x() << "," << at.y()
          << " " << at.width() << "x" << at.height() << " outside " << area.width() << "x"
          << area.height();
    }
  }
  // The text box one line high that holds `text` shows its line whole, between the top and
  // the bottom of the room inside its frame, on the box's ground to its sides, with no scroll
  // bar squeezed in beside it.
  static void expectOneLineShows(QWidget* form, const QString& text) {
    QPlainTextEdit* box = nullptr;
    for (QPlainTextEdit* b : form->findChildren<QPlainTextEdit*>())
      if (b->toPlainText() == text) box = b;
    ASSERT_NE(box, nullptr) << "no box holds " << text.toStdString();
    const QRect room = box->viewport()->geometry();
    ASSERT_LT(room.height(), 2 * QFontMetrics(box->font()).lineSpacing()) << "not one line high";
    const desktoptest::DrawnText* line = nullptr;
    const std::vector<desktoptest::DrawnText> drawn = desktoptest::drawnTexts(box);
    for (const desktoptest::DrawnText& d : drawn)
      if (d.text == text) line = &d;
    ASSERT_NE(line, nullptr) << "the line is not drawn";
    const QFontMetricsF metrics(line->font);
    EXPECT_GE(line->baseline.y() - metrics.ascent(), room.top());
    EXPECT_LE(line->baseline.y() + metrics.descent(), room.top() + room.height());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    // The room beside the line is the box's, not the window's showing through.
    const QImage shot = box->grab().toImage();
    for (const int x : {box->frameWidth(), box->width() - box->frameWidth() - 1})
      EXPECT_EQ(shot.pixelColor(x, box->height() / 2), box->palette().color(QPalette::Base))
          << "at " << x;
  }
  QFileDialog* waitForFileDialog() {
    QFileDialog* dialog = nullptr;
    pumpUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
      return dialog != nullptr;
    });
    return dialog;
  }
  static QLabel* photoOf(QWidget* form) {
    QLabel* photo = nullptr;
    for (QLabel* label : form->findChildren<QLabel*>())
      if (label->isVisible() && label->alignment() == Qt::AlignCenter && !label->pixmap().isNull())
        photo = label;
    return photo;
  }

  // The list, the form on each tab, a photo chosen in the file dialog, the participant form,
  // the picker and the report, in one scheme.
  void walk(const std::string& scheme, const char* list, const char* participantsProcedure) {
    (void)participantsProcedure;
    SCOPED_TRACE(scheme);
    ASSERT_TRUE(press("Exercises"));
    QMdiSubWindow* exercises = waitForChild(QStringLiteral("CL Exercises"));
    ASSERT_NE(exercises, nullptr) << list;
    auto* table = exercises->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 1; }));
    shot(exercises, "list-" + scheme);
    enlargedShot(exercises, "list-" + scheme);

    clickWhenEnabled(buttonTipped(exercises, "Change the Record"));
    QMdiSubWindow* form = waitForChild(QStringLiteral("Record Will Be Changed"));
    ASSERT_NE(form, nullptr) << "the form never showed";
    expectInside(form, "form-" + scheme);
    QTabWidget* right = nullptr;
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
      if (tabs->count() == 4) right = tabs;
    ASSERT_NE(right, nullptr);
    shot(form, "form-objectives-" + scheme);
    expectOneLineShows(form, QStringLiteral("Port authority, two casualty actors"));
    enlargedShot(form, "form-objectives-" + scheme);
    right->setCurrentIndex(1);
    QTest::qWait(50);
    shot(form, "form-scenario-" + scheme);
    right->setCurrentIndex(2);
    QTest::qWait(100);
    expectInside(form, "assessment-" + scheme);
    shot(form, "form-assessment-" + scheme);
    // A stored "Imp. Required" shows no radio chosen among those on the form.
    int chosen = 0;
    for (QRadioButton* radio : form->findChildren<QRadioButton*>())
      if (radio->isChecked() && radio->text() != "Imp. Required") ++chosen;
    EXPECT_EQ(chosen, 3) << "A1 Yes, A2 No, A4 NA";

    right->setCurrentIndex(3);
    QTest::qWait(100);
    // The stored photo, "Photos/old.png", shows; then another is chosen in the file dialog.
    EXPECT_TRUE(pumpUntil([&] { return photoOf(form) != nullptr; })) << "the old photo";
    QAbstractButton* camera = buttonTipped(form, "Select an Image");
    ASSERT_NE(camera, nullptr);
    clickWhenEnabled(camera);
    QFileDialog* dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr) << "no file dialog";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select an Image"));
    EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()),
              folder.path() / "Photos");
    EXPECT_EQ(std::filesystem::current_path(), folder.path());
    // Typed into the dialog's name field, as a user would.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("drill.png"));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_TRUE(pumpUntil([&] {
      QLabel* photo = photoOf(form);
      return photo && photo->pixmap().toImage().pixelColor(photo->pixmap().width() / 2, 5) ==
                          QColor(0, 90, 160);
    })) << "the chosen photo does not show";
    shot(form, "form-photo-" + scheme);

    // The participant form, and the picker from its lookup button.
    clickWhenEnabled(buttonTipped(form, "Change the Record"));
    // The participant form bears the exercise form's caption.
    QMdiSubWindow* participant = nullptr;
    pumpUntil([&] {
      for (QMdiSubWindow* sub : host.desktop.documentArea()->subWindowList())
        if (sub->isVisible() && sub != form && sub->windowTitle() == "Record Will Be Changed")
          participant = sub;
      return participant != nullptr;
    });
    ASSERT_NE(participant, nullptr) << "the participant form never showed";
    expectInside(participant, "participant-" + scheme);
    shot(participant, "participant-" + scheme);
    enlargedShot(participant, "participant-" + scheme);
    clickWhenEnabled(buttonTipped(participant, "Select a member"));
    QMdiSubWindow* picker = waitForChild(QStringLiteral("Select Exercise Participants"));
    ASSERT_NE(picker, nullptr) << "the picker never showed";
    shot(picker, "picker-" + scheme);
    enlargedShot(picker, "picker-" + scheme);
    QAbstractButton* close = buttonTipped(picker, "Close Window");
    ASSERT_NE(close, nullptr);
    clickWhenEnabled(close);
    ASSERT_TRUE(pumpUntil(
        [&] { return child(QStringLiteral("Select Exercise Participants")) == nullptr; }));
    // Each window takes input again once its thread has it back, as a user waits for it.
    desktoptest::awaitEnabled(participant->widget());
    clickWhenEnabled(buttonTipped(participant, "Cancel operation"));
    ASSERT_TRUE(pumpUntil([&] {
      int open = 0;
      for (QMdiSubWindow* sub : host.desktop.documentArea()->subWindowList())
        if (sub->isVisible() && sub->windowTitle() == "Record Will Be Changed") ++open;
      return open == 1;
    }));

    // The report's first page.
    const int before = host.previews;
    desktoptest::awaitEnabled(form->widget());
    clickWhenEnabled(buttonTipped(form, "Print the exercise report"));
    ASSERT_TRUE(pumpUntil([&] {
      std::lock_guard lock(host.mutex);
      return host.previews > before;
    }));
    {
      std::lock_guard lock(host.mutex);
      EXPECT_TRUE(host.reportPage.save(screenshotPath("exercises-report-" + scheme + ".png")));
    }
    // The form takes input again once the report's progress window has gone.
    ASSERT_TRUE(pumpUntil([&] { return child(QStringLiteral("Report Patic")) == nullptr; }));
    QTest::qWait(100);
    clickWhenEnabled(buttonTipped(form, "Save and close the window"));
    ASSERT_TRUE(
        pumpUntil([&] { return child(QStringLiteral("Record Will Be Changed")) == nullptr; }));
    // The list takes input again once its thread has it back from the form; a click before
    // that meets a disabled window, as a user's would.
    ASSERT_TRUE(pumpUntil([&] { return exercises->widget()->isEnabled(); }));
    clickWhenEnabled(buttonTipped(exercises, "Close Window"));
    EXPECT_TRUE(pumpUntil([&] { return child(QStringLiteral("CL Exercises")) == nullptr; }));
  }
};

TEST_F(ExercisesOnTheDesktop, ListFormPhotoParticipantsPickerAndReportInBothSchemes) {
  writePicture(folder.path() / "Photos" / "old.png", QColor(160, 40, 0));
  writePicture(folder.path() / "Photos" / "drill.png", QColor(0, 90, 160));
  ASSERT_TRUE(start());
  walk("dark", "Exercise", "updateparticipants");
  ASSERT_TRUE(press("Light Mode"));
  ASSERT_TRUE(pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; }));
  walk("light", "Exercise2", "updateparticipants2");
}

// The historic window and the action items in both schemes, and the first page of the
// historic action-item report: landscape, with its footer printed near the page's foot.
TEST_F(ExercisesOnTheDesktop, HistoricWindowActionItemsAndALandscapeReportPageInBothSchemes) {
  std::thread([] {
    dict::DictionaryInit();
    const auto insert = desktoptest::insertRecord;
    insert(FileId::Customer, [](rt::store::RecordBuffer& r) {
      r.setNumber(cus::CUSTNUMBER, 50);
      r.setText(cus::LASTNAME, "Nakamura");
      r.setText(cus::FIRSTNAME, "Ken");
      r.setText(cus::TEAM, "Red Watch");
      r.setText(cus::ACTIVEMEMBER, "Yes");
      r.setText(cus::CURRENTPOSITION, "Pump Operator");
    });
    for (int i = 0; i < 3; ++i) {
      insert(FileId::Action, [i](rt::store::RecordBuffer& r) {
        r.setText(dict::act::EXNAME, "Harbour Ammonia Release");
        r.setDate(dict::act::ENTRYDATE, rt::dayNumber(2024, 3, 10 + i));
        r.setText(dict::act::DESCRIPTIONOFACTION,
                  i == 0 ? "Radios on channel 3 unreadable near the compressors" : "Hoses short");
        r.setText(dict::act::DESCRIPTION, i == 0 ? "Move to channel 5" : "Order 2 x 20 m lengths");
        r.setText(dict::act::RESPONSIBILITY, "D. Fraser");
        if (i == 1) r.setDate(dict::act::COMPLETEDDATE, rt::dayNumber(2024, 4, 2));
      });
    }
    dict::endThreadData();
  }).join();
  ASSERT_TRUE(start());
  for (const std::string scheme : {"dark", "light"}) {
    SCOPED_TRACE(scheme);
    if (scheme == "light") {
      ASSERT_TRUE(press("Light Mode"));
      ASSERT_TRUE(pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; }));
    }
    ASSERT_TRUE(press("Historic Records"));
    QMdiSubWindow* historic =
        waitForChild(QStringLiteral("Historic Exercise Participation (View Only)"));
    ASSERT_NE(historic, nullptr);
    int participations = -1, never = -1;
    ASSERT_TRUE(pumpUntil([&] {
      const auto tables = historic->findChildren<QTableView*>();
      if (tables.size() != 2) return false;
      // The left list stands first on the window.
      const bool leftFirst = tables[0]->mapTo(historic, QPoint(0, 0)).x() <
                             tables[1]->mapTo(historic, QPoint(0, 0)).x();
      participations = tables[leftFirst ? 0 : 1]->model()->rowCount();
      never = tables[leftFirst ? 1 : 0]->model()->rowCount();
      return participations == 1 && never == 1;
    })) << participations
        << " participations, " << never << " never exercised";
    expectInside(historic, "historic-" + scheme);
    // Eight tabs on a sheet 228 units wide: each whole in sight, none behind a scroll arrow.
    for (QTabWidget* sheet : historic->findChildren<QTabWidget*>()) {
      const QTabBar* bar = sheet->tabBar();
      EXPECT_FALSE(sheet->usesScrollButtons());
      for (int i = 0; i < bar->count(); ++i) {
        EXPECT_LE(bar->tabRect(i).right(), sheet->width()) << bar->tabText(i).toStdString();
        EXPECT_GE(bar->tabRect(i).left(), 0) << bar->tabText(i).toStdString();
      }
    }
    shot(historic, "historic-" + scheme);
    clickWhenEnabled(buttonTipped(historic, "Close Window"));

    ASSERT_TRUE(press("Action Items"));
    QMdiSubWindow* actions = waitForChild(QStringLiteral("Action Items"));
    ASSERT_NE(actions, nullptr);
    auto* table = actions->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 3; }));
    {
      // Scrolled sideways, the exercise name stays at the list's left edge, beside the rest.
      auto* fixed = table->findChild<QTableView*>(QStringLiteral("fixedColumns"));
      ASSERT_NE(fixed, nullptr) << "the first column is not kept in place";
      // The user widens the second column past the list's edge.
      table->setColumnWidth(1, table->width() * 2);
      QTest::qWait(20);
      table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
      ASSERT_GT(table->horizontalScrollBar()->value(), 0) << "the list does not scroll sideways";
      QTest::qWait(20);
      EXPECT_TRUE(fixed->isVisible());
      EXPECT_EQ(fixed->x(), table->frameWidth());
      EXPECT_EQ(fixed->width(), table->columnWidth(0));
      EXPECT_EQ(fixed->model()->index(0, 0).data().toString(),
                QStringLiteral("Harbour Ammonia Release")
                    .left(fixed->model()->index(0, 0).data().toString().size()));
      shot(actions, "actions-scrolled-" + scheme);
      table->horizontalScrollBar()->setValue(0);
      QTest::qWait(20);
      EXPECT_FALSE(fixed->isVisible());
    }
    expectInside(actions, "actions-" + scheme);
    shot(actions, "actions-" + scheme);

    const int before = host.previews;
    QAbstractButton* historicItems = buttonTexted(actions, "Print Historic");
    ASSERT_NE(historicItems, nullptr);
    clickWhenEnabled(historicItems);
    ASSERT_TRUE(pumpUntil([&] {
      std::lock_guard lock(host.mutex);
      return host.previews > before;
    }));
    {
      std::lock_guard lock(host.mutex);
      const QImage& page = host.reportPage;
      EXPECT_GT(page.width(), page.height()) << "landscape";
      // The footer's date, time and page number stand in the last inch of the page.
      bool footer = false;
      for (int y = page.height() - 100; y < page.height() && !footer; ++y)
        for (int x = 0; x < page.width() && !footer; ++x)
          footer = page.pixelColor(x, y) != QColor(Qt::white);
      EXPECT_TRUE(footer) << "nothing printed in the page's last inch";
      EXPECT_TRUE(page.save(screenshotPath("exercises-actions-report-" + scheme + ".png")));
    }
    ASSERT_TRUE(pumpUntil([&] { return child(QStringLiteral("Report Action")) == nullptr; }));
    QTest::qWait(100);
    clickWhenEnabled(buttonTipped(actions, "Close Window"));
    ASSERT_TRUE(pumpUntil([&] { return child(QStringLiteral("Action Items")) == nullptr; }));
  }
}

TEST(PhotoFiles, WhatIsNotAPictureOrIsTooLargeShowsNothing) {
  testsupport::TempDir folder;
  auto write = [](const char* name, const QByteArray& bytes) {
    QFile file(QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  QByteArray png;
  {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  write("good.png", png);
  write("text.jpg", "this is not a picture");
  write("cut.png", png.left(png.size() / 3));
  // A bitmap whose header claims 30000 by 30000 pixels, with no pixels behind it.
  QByteArray huge(54, '\0');
  huge[0] = 'B';
  huge[1] = 'M';
  auto put32 = [&huge](int at, qint32 value) {
    for (int i = 0; i < 4; ++i) huge[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, 30000);
  put32(22, 30000);
  huge[26] = 1;
  huge[28] = 32;
  write("huge.bmp", huge);
  // 4,200 by 4,200 pixels take 70 MB decoded: too much for a format decoded whole, not for one
  // decoded at the size shown.
  {
    QImage big(4200, 4200, QImage::Format_RGB32);
    big.fill(Qt::darkBlue);
    EXPECT_TRUE(big.save(QStringLiteral("big.png"), "PNG"));
    EXPECT_TRUE(big.save(QStringLiteral("big.jpg"), "JPEG"));
  }

  struct Case {
    const char* file;
    QSize box;
    QSize shown;  // empty: nothing shows
  };
  const Case cases[] = {
      {"good.png", QSize(200, 200), QSize(200, 150)},
      {"good.png", QSize(800, 800), QSize(400, 300)},
      {"text.jpg", QSize(200, 200), QSize()},
      {"cut.png", QSize(200, 200), QSize()},
      {"huge.bmp", QSize(200, 200), QSize()},
      {"big.png", QSize(200, 200), QSize()},
      {"big.jpg", QSize(200, 200), QSize(200, 200)},
      {"missing.png", QSize(200, 200), QSize()},
      {"", QSize(200, 200), QSize()},
  };
  for (const Case& c : cases) {
    const QImage shown = desktop::readPhoto(QString::fromUtf8(c.file), c.box);
    EXPECT_EQ(shown.isNull() ? QSize() : shown.size(), c.shown) << c.file;
  }
}

// A photo path naming what is not a file (a pipe, whose reading waits for a writer that never
// comes; a folder) shows nothing, and the windows go on meanwhile; a picture chosen after it
// shows.
TEST(PhotoFiles, WhatIsNotAFileShowsNothingAndHoldsNothingUp) {
  testsupport::TempDir folder;
  ASSERT_EQ(::mkfifo("pipe.png", 0644), 0);
  std::filesystem::create_directory("folder.png");
  writePicture(folder.path() / "good.png", Qt::darkGreen);
  for (const char* path : {"pipe.png", "folder.png"}) {
    SCOPED_TRACE(path);
    std::atomic<bool> read{false};
    QImage image;
    std::thread reading([&] {
      image = desktop::readPhoto(QString::fromUtf8(path), QSize(200, 200));
      read = true;
    });
    const bool done = pumpUntil([&] { return read.load(); });
    if (!done) {
      // Still waiting for a writer: one that writes nothing lets it go.
      const int fd = ::open(path, O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    reading.join();
    EXPECT_TRUE(done) << "reading the photo did not end";
    EXPECT_TRUE(image.isNull());
  }
  // On the label, the latest request shows, whatever an earlier one reads.
  QLabel label;
  label.resize(200, 200);
  desktop::showPhoto(&label, QStringLiteral("pipe.png"), label.size());
  desktop::showPhoto(&label, QStringLiteral("good.png"), label.size());
  ASSERT_TRUE(pumpUntil([&] { return !label.pixmap().isNull(); }));
  EXPECT_EQ(label.pixmap().toImage().pixelColor(100, 5), QColor(Qt::darkGreen));
  desktop::showPhoto(&label, QStringLiteral("folder.png"), label.size());
  EXPECT_TRUE(label.pixmap().isNull());
}

TEST(PhotoFiles, TheFileDialogShowsTheTitleFiltersAndFolderItIsGiven) {
  testsupport::TempDir folder;
  std::filesystem::create_directories(folder.path() / "Photos");
  rt::FileDialogRequest request;
  request.title = "Select an Image";
  request.filters = {{"All Formats", "*.JPG;*.GIF;*.BMP"}, {"All Files", "*.*"}};
  request.folder = (folder.path() / "Photos").string();
  std::unique_ptr<QFileDialog> dialog(desktop::makeFileDialog(request, nullptr));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select an Image"));
  EXPECT_EQ(dialog->nameFilters(),
            (QStringList{QStringLiteral("All Formats (*.JPG *.jpg *.GIF *.gif *.BMP *.bmp)"),
                         QStringLiteral("All Files (*.*)")}));
  EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().front());
  EXPECT_EQ(dialog->directory().absolutePath().toStdString(), request.folder);
  EXPECT_EQ(std::filesystem::current_path(), folder.path());
  // A file of the folder chosen by name is the dialog's answer, with its whole path.
  writePicture(folder.path() / "Photos" / "drill.png", Qt::blue);
  dialog->show();
  dialog->selectFile(QStringLiteral("drill.png"));
  static_cast<QDialog*>(dialog.get())->accept();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->selectedFiles(),
            QStringList{QString::fromStdString((folder.path() / "Photos" / "drill.png").string())});
}

}  // namespace
