// The frame on real widgets: where it opens, what it holds at its designed size, and its status
// bar (zones that keep their widths, a toolbar message shown whole, colours of the scheme).
// Screenshots of the status bar with a toolbar message land in the build.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/qt_support.h"
#include "desktop/status_zone.h"
#include "desktop_test_support.h"
#include "runtime/host.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"

namespace {

using desktoptest::pumpUntil;
using desktoptest::screenshotPath;

namespace rw = rt::window;
using desktop::DialogUnits;
using desktop::StatusZone;

constexpr int kDarkFill = 0x262626;
constexpr int kLightFill = 0xC0C0C0;

// The frame from its linked structure, shown by a desktop host.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::setHost(&host);
    structure = rw::findStructure("crewledger$crewledger001", "P17$APPFRAME");
    ASSERT_NE(structure, nullptr);
    frame = std::make_unique<rw::Window>(*structure, "Main");
    frame->window().status = {"", "", "Wednesday, September 25, 2024", "10:15:00"};
    frame->window().toolbarFill = kDarkFill;
    frame->open();
    ASSERT_TRUE(shows(*frame));
    main = host.frame();
    ASSERT_NE(main, nullptr);
    units = DialogUnits::of(desktop::makeFont(structure->font, QApplication::font()));
    for (QLabel* label : main->statusBar()->findChildren<QLabel*>()) {
      if (auto* zone = dynamic_cast<StatusZone*>(label)) zones.push_back(zone);
    }
    ASSERT_EQ(zones.size(), structure->statusZones.size());
  }
  void TearDown() override {
    frame.reset();
    rt::setHost(nullptr);
  }

  bool shows(const rw::Window& window) {
    const unsigned version = window.snapshot()->version;
    return pumpUntil([&] {
      const auto shown = host.shown(window.id());
      return shown && shown->version >= version;
    });
  }

  // The frame at the size it was designed for, whatever room the test's screen has.
  void designedSize() {
    main->resize(units.toX(structure->at.width), units.toY(structure->at.height));
    QTest::qWait(20);
  }

  // Each zone as wide as the structure asks, after the one before it, none over another.
  void expectZonesSideBySide() const {
    for (std::size_t i = 0; i < zones.size(); ++i) {
      SCOPED_TRACE("zone " + std::to_string(i + 1));
      if (i > 0) {
        EXPECT_EQ(zones[i]->width(), units.toX(structure->statusZones[i]));
        EXPECT_GT(zones[i]->x(), zones[i - 1]->geometry().right());
      }
      EXPECT_LE(zones[i]->geometry().right(), main->statusBar()->width());
    }
  }

  std::vector<QRect> zonePlaces() const {
    std::vector<QRect> places;
    for (const StatusZone* zone : zones) places.push_back(zone->geometry());
    return places;
  }

  desktop::DesktopHost host;
  const rw::WindowStructure* structure = nullptr;
  std::unique_ptr<rw::Window> frame;
  QMainWindow* main = nullptr;
  DialogUnits units;
  std::vector<StatusZone*> zones;
};

struct OpeningCase {
  const char* name;
  QSize size;
  QRect room;
  QRect expected;
};

TEST(FrameOpening, CentredOnTheScreenAndNoLargerThanMostOfIt) {
  const OpeningCase cases[] = {
      {"room enough", {1000, 650}, {0, 0, 1920, 1040}, {460, 195, 1000, 650}},
      {"a small screen", {1000, 700}, {0, 0, 1024, 728}, {51, 36, 921, 655}},
      {"a second screen on the right", {1000, 650}, {1920, 0, 1280, 1024}, {2060, 187, 1000, 650}},
      {"a panel along the top", {400, 300}, {0, 32, 800, 568}, {200, 166, 400, 300}},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktop::openingPlace(c.size, c.room), c.expected);
  }
}

TEST_F(FrameTest, WithNoPlaceOfItsOwnTheFrameOpensCentredOnTheScreenAndStays) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(room.contains(main->geometry())) << "screen " << room.width() << "x" << room.height();
  EXPECT_LE((main->geometry().center() - room.center()).manhattanLength(), 2);
  EXPECT_TRUE(QApplication::primaryScreen()->grabWindow(0).save(screenshotPath("screen.png")));
  // The program learns the place, so the clock's next tick leaves the frame there.
  const QRect placed = main->geometry();
  while (frame->accept()) {
  }
  frame->window().status[3] = "10:15:01";
  frame->publish();
  ASSERT_TRUE(shows(*frame));
  EXPECT_EQ(main->geometry(), placed);
}

// A stand-in as large as the largest child window, the member hub, 516 by 286.
TEST_F(FrameTest, AtItsDesignedSizeTheFrameHoldsTheLargestChildWindow) {
  designedSize();
  rw::WindowStructure hub =
      *rw::findStructure("crewledger$crewledger004", "P28$QUICKWINDOW");  // same font
  hub.at = {0, 0, 516, 286};
  hub.centered = false;
  rw::Window window(hub, "BrowsesStudents");
  window.open();
  ASSERT_TRUE(shows(window));
  QWidget* sub = host.window(window.id());
  ASSERT_NE(sub, nullptr);
  const QSize room = host.documentArea()->viewport()->size();
  EXPECT_LE(sub->width(), room.width());
  EXPECT_LE(sub->height(), room.height());
  window.close();
}

TEST_F(FrameTest, ZonesKeepTheWidthsOfTheStructureWhateverTheyShow) {
  designedSize();
  expectZonesSideBySide();
  const std::vector<QRect> before = zonePlaces();
  // Every message of the toolbar, the mouse over its button: shown whole, nothing moves.
  for (const rw::ControlDef& def : structure->controls) {
    auto* button = qobject_cast<QToolButton*>(host.control(frame->id(), def.number));
    if (def.msg.empty() || button == nullptr || !button->isVisibleTo(main)) continue;
    SCOPED_TRACE(def.msg);
    QTest::mouseMove(button);
    ASSERT_TRUE(pumpUntil([&] { return zones[0]->text() == QString::fromStdString(def.msg); }));
    EXPECT_FALSE(zones[0]->elided());
    EXPECT_EQ(zonePlaces(), before);
    if (def.number == -11) {
      EXPECT_TRUE(main->grab().save(screenshotPath("status-message.png")));
    }
  }
}

TEST_F(FrameTest, AMessageLongerThanItsZoneShowsWholeOnHover) {
  // Narrower than the toolbar, with its first button still in reach.
  main->resize(units.toX(250), main->height());
  QTest::qWait(20);
  const QString message = QStringLiteral("Member Information and Training");
  QTest::mouseMove(host.control(frame->id(), -2));
  ASSERT_TRUE(pumpUntil([&] { return zones[0]->text() == message; }));
  EXPECT_TRUE(zones[0]->elided());
  expectZonesSideBySide();
  EXPECT_TRUE(main->grab().save(screenshotPath("status-message-narrow.png")));
  const QPoint inside = zones[0]->rect().center();
  QHelpEvent hover(QEvent::ToolTip, inside, zones[0]->mapToGlobal(inside));
  QApplication::sendEvent(zones[0], &hover);
  EXPECT_EQ(QToolTip::text(), message);
  const QRect around = main->geometry().adjusted(0, main->height() - 80, 0, 40);
  QTest::qWait(50);
  EXPECT_TRUE(QApplication::primaryScreen()
                  ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                  .save(screenshotPath("status-tooltip.png")));
  QToolTip::hideText();
}

struct SchemeCase {
  const char* name;
  int fill;
  bool darkInk;
};

TEST_F(FrameTest, TheStatusBarFollowsTheScheme) {
  const SchemeCase cases[] = {{"dark", kDarkFill, false}, {"light", kLightFill, true}};
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    frame->window().toolbarFill = c.fill;
    frame->publish();
    ASSERT_TRUE(shows(*frame));
    // Inside the unused second zone nothing but the bar's background is drawn.
    const QImage bar = main->statusBar()->grab().toImage();
    bar.save(screenshotPath(c.darkInk ? "status-light.png" : "status-dark.png"));
    const QPoint inside = zones[1]->geometry().center();
    EXPECT_EQ(bar.pixelColor(inside).rgb(), desktop::toColor(c.fill).rgb());
    const int ink = zones[2]->palette().color(zones[2]->foregroundRole()).lightness();
    if (c.darkInk) {
      EXPECT_LT(ink, 60);
    } else {
      EXPECT_GT(ink, 200);
    }
  }
}

}  // namespace
