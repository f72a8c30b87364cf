// Lists on real widgets: a table model over the rows the program sent, never a copy of them;
// a hundred thousand rows show and scroll; columns, headers and colours from the list's format
// and rows. Screenshots of a window with a list, entries, a drop list and an option group in
// both schemes land in the build.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/list_model.h"
#include "desktop/qt_support.h"
#include "desktop_test_support.h"
#include "runtime/host.h"
#include "runtime/window/list_format.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"

namespace {

using desktoptest::pumpUntil;
using desktoptest::screenshotPath;

namespace rw = rt::window;
using desktop::ListModel;

struct ColumnCase {
  const char* format;
  int column;
  const char* header;
  Qt::Alignment alignment;
  Qt::Alignment headerAlignment;
  QColor headerText;  // invalid: the list's own
  QColor headerBackground;
};

// The model turns the runtime's columns into what Qt draws: alignments, header texts and the
// header's blue-green-red colours.
TEST(ListModel, ColumnsShowAsTheirFormatSays) {
  const ColumnCase cases[] = {
      {"80L(2)|M_~Course~HT(FFFFFFH)HB(262626H)@s60@", 0, "Course", Qt::AlignLeft, Qt::AlignLeft,
       QColor(0xFF, 0xFF, 0xFF), QColor(0x26, 0x26, 0x26)},
      {"40R(4)~No.~C(0)@n_6@", 0, "No.", Qt::AlignRight, Qt::AlignHCenter, QColor(), QColor()},
      {"40D~Sum~", 0, "Sum", Qt::AlignRight, Qt::AlignRight, QColor(), QColor()},
      {"60L~A~HB(0000FF)50C(1)|~Équipe~L(0)HT(FF0000H)", 0, "A", Qt::AlignLeft, Qt::AlignLeft,
       QColor(), QColor(0xFF, 0x00, 0x00)},
      {"60L~A~HB(0000FF)50C(1)|~Équipe~L(0)HT(FF0000H)", 1, "Équipe", Qt::AlignHCenter,
       Qt::AlignLeft, QColor(0x00, 0x00, 0xFF), QColor()},
  };
  auto row = std::make_shared<rw::ListRows>();
  row->cells = {{"1", "2"}};
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.format);
    ListModel model(rw::parseListFormat(c.format));
    model.setRows(row);
    EXPECT_EQ(model.headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf8(c.header));
    EXPECT_EQ(model.index(0, c.column).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              c.alignment | Qt::AlignVCenter);
    EXPECT_EQ(
        model.headerData(c.column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
        c.headerAlignment | Qt::AlignVCenter);
    const QVariant text = model.headerData(c.column, Qt::Horizontal, Qt::ForegroundRole);
    const QVariant background = model.headerData(c.column, Qt::Horizontal, Qt::BackgroundRole);
    EXPECT_EQ(text.isValid() ? text.value<QBrush>().color() : QColor(), c.headerText);
    EXPECT_EQ(background.isValid() ? background.value<QBrush>().color() : QColor(),
              c.headerBackground);
  }
}

// A scheme's colours for the test window, as the program's structures give them.
struct Scheme {
  const char* name;
  const char* window;  // text background
  const char* list;    // text background selectedtext selectedbackground
  const char* header;  // HT(...)HB(...)
  const char* entry;
  const char* search;      // the search line's box: border fill
  const char* searchText;  // the search line's text: text background
};
constexpr Scheme kDark{"dark",
                       "FFFFFFH 1F1F1FH",
                       "FFFFFFH 292929H FFFFFFH 4A2E0AH",
                       "HT(FFFFFFH)HB(262626H)",
                       "FFFFFFH 292929H FFFFFFH 4A2E0AH",
                       "858585H 1F1F1FH",
                       "FFFFFFH 1F1F1FH"};
constexpr Scheme kLight{
    "light",           "000000H C0C0C0H", "000000H FFFFFFH", "HT(000000H)HB(DCDCDCH)",
    "000000H FFFFFFH", "858585H FFFFFFH", "000000H FFFFFFH"};

// A list window with the controls of a form beside its list.
std::string schemeWindow(const Scheme& s) {
  const std::string header = s.header;
  return std::string(R"(module test$lists
window LISTS
  title "Team Members"
  at 0 0 360 200
  font "Microsoft Sans Serif" 10
  color )") +
         s.window + R"(
  flags mdi
  control 1 string ?SEARCH:PROMPT
    at 4 4 30 9
    text " Search:"
    color )" +
         s.searchText + R"(
  control 2 string ?FILTERENTRY
    at 36 4 60 9
    picture "s20"
    color )" +
         s.searchText + R"(
  control 3 box ?BOX
    at 2 2 160 13
    color )" +
         s.search + R"(
  control 4 list ?BROWSE:1
    at 2 18 190 170
    format "80L(2)|M~Last Name~)" +
         header + R"(@s20@50L(2)|M~Team~)" + header + R"(@s20@30R(2)|M~No.~)" + header + R"(@n4@"
    color )" +
         s.list + R"(
  control 5 prompt ?NAME:PROMPT
    at 200 20 50 10
    text "&Name:"
    color )" +
         s.window + R"(
  control 6 entry ?NAME
    at 250 20 100 10
    color )" +
         s.entry + R"(
  control 7 prompt ?TEAM:PROMPT
    at 200 36 50 10
    text "&Team:"
    color )" +
         s.window + R"(
  control 8 droplist ?TEAM
    at 250 36 100 12
    choices "Rescue" "Medical" "Logistics"
    color )" +
         s.entry + R"(
  control 9 option ?ACTIVE
    at 200 56 150 44
    text "Active"
    color )" +
         s.window + R"(
  control 10 radio ?ACTIVE:1
    at 208 68 60 10
    text "Yes"
    parent 9
    color )" +
         s.window + R"(
  control 11 radio ?ACTIVE:2
    at 208 82 60 10
    text "No"
    parent 9
    color )" +
         s.window + R"(
end
)";
}

// Rows as a procedure's list sends them: last name, team, number.
std::shared_ptr<rw::ListRows> memberRows(int count) {
  static const char* const kTeams[] = {"Rescue", "Medical", "Logistics"};
  auto rows = std::make_shared<rw::ListRows>();
  rows->cells.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows->cells.push_back(
        {"Member " + std::to_string(i + 1), kTeams[i % 3], std::to_string(i + 1)});
  }
  return rows;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::setHost(&host); }
  void TearDown() override {
    window.reset();
    rt::setHost(nullptr);
  }

  // Opens the test window of `scheme` with `rows` in its list, the first row highlighted.
  void open(const Scheme& scheme, std::shared_ptr<const rw::ListRows> rows) {
    std::string error;
    ASSERT_TRUE(rw::parseStructures("test$lists", schemeWindow(scheme), &structures, &error))
        << error;
    window = std::make_unique<rw::Window>(structures.front(), "Lists");
    window->state(4).rows = std::move(rows);
    window->state(4).selected = 1;
    window->open();
    ASSERT_TRUE(shown());
    list = qobject_cast<QTableView*>(host.control(window->id(), 4));
    ASSERT_NE(list, nullptr);
    model = qobject_cast<ListModel*>(list->model());
    ASSERT_NE(model, nullptr);
  }
  // Sends the window's changes and waits until the host shows them.
  bool shown() {
    window->publish();
    const unsigned version = window->snapshot()->version;
    return pumpUntil([&] {
      const auto s = host.shown(window->id());
      return s && s->version >= version;
    });
  }
  // The row the list shows at the top of its viewport.
  int topRow() const { return list->rowAt(0); }

  std::vector<rw::WindowStructure> structures;  // outlives the host's windows
  desktop::DesktopHost host;
  std::unique_ptr<rw::Window> window;
  QTableView* list = nullptr;
  ListModel* model = nullptr;
};

TEST_F(ListTest, AHundredThousandRowsShowAndScroll) {
  open(kDark, memberRows(100000));
  ASSERT_EQ(model->rowCount(), 100000);
  EXPECT_EQ(list->currentIndex().row(), 0);

  window->state(4).selected = 100000;
  ASSERT_TRUE(shown());
  EXPECT_EQ(list->currentIndex().row(), 99999);
  // The highlight is scrolled into view: the last rows show.
  const int bottom = list->rowAt(list->viewport()->height() - 2);
  EXPECT_EQ(bottom, 99999);
  EXPECT_EQ(model->index(bottom, 0).data(), QStringLiteral("Member 100000"));

  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  QTest::qWait(10);
  EXPECT_GT(topRow(), 40000);
  EXPECT_LT(topRow(), 60000);
}

TEST_F(ListTest, TheModelSharesTheRowsAcrossARefill) {
  std::shared_ptr<rw::ListRows> first = memberRows(100000);
  const std::weak_ptr<rw::ListRows> firstShown = first;
  open(kDark, first);
  // The very rows the program sent, not a copy.
  EXPECT_EQ(model->rows().get(), first.get());
  first.reset();

  // The window sent again with the same rows: the view keeps its place and is not reset.
  list->verticalScrollBar()->setValue(5000);
  const int top = topRow();
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  window->state(6).value = "Member 3";
  ASSERT_TRUE(shown());
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(model->rows().get(), firstShown.lock().get());
  EXPECT_EQ(topRow(), top);

  // A refill with the same rows in a new set: the model takes the new set, and nothing keeps
  // the old one.
  std::shared_ptr<rw::ListRows> refill = memberRows(100000);
  window->state(4).rows = refill;
  window->state(4).selected = 3;
  ASSERT_TRUE(shown());
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model->rows().get(), refill.get());
  EXPECT_TRUE(firstShown.expired());
  EXPECT_EQ(list->currentIndex().row(), 2);
}

TEST_F(ListTest, ColumnsHeadersAndColoursFromTheFormatAndTheRows) {
  auto rows = memberRows(3);
  rows->rowColors = {{}, {0x0000FF, 0x00FFFF, 0xFFFFFF, 0x000000}, {}};
  open(kDark, rows);
  const QAbstractItemModel& m = *model;
  EXPECT_EQ(m.columnCount(), 3);
  EXPECT_EQ(m.headerData(2, Qt::Horizontal), QStringLiteral("No."));
  EXPECT_EQ(m.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
            Qt::AlignRight);
  const desktop::DialogUnits units =
      desktop::DialogUnits::of(desktop::makeFont({"Microsoft Sans Serif", 10, false, false}, {}));
  EXPECT_EQ(list->columnWidth(1), units.toX(50));
  EXPECT_EQ(list->verticalHeader()->defaultSectionSize(), units.toY(14));
  EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

  // Painted: the header on its dark fill, the second row in its own colours (red on yellow),
  // the others on the list's background.
  list->clearSelection();
  const QImage shot = list->grab().toImage();
  const QPoint inHeader(list->columnWidth(0) - 8, list->horizontalHeader()->height() / 2);
  EXPECT_LT(shot.pixelColor(inHeader).lightness(), 70);
  const int y = list->horizontalHeader()->height() + list->rowViewportPosition(1) + 2;
  EXPECT_EQ(shot.pixelColor(list->columnWidth(0) - 8, y).rgb(), QColor(0xFF, 0xFF, 0x00).rgb());
  const int y0 = list->horizontalHeader()->height() + list->rowViewportPosition(0) + 2;
  EXPECT_EQ(shot.pixelColor(list->columnWidth(0) - 8, y0).rgb(), QColor(0x29, 0x29, 0x29).rgb());
}

TEST_F(ListTest, TheSchemesOnScreen) {
  for (const Scheme* scheme : {&kDark, &kLight}) {
    SCOPED_TRACE(scheme->name);
    open(*scheme, memberRows(40));
    window->state(2).value = "mem";
    window->state(6).value = "Member 2";
    window->state(8).value = "Medical";
    window->state(9).value = "Yes";
    window->state(4).selected = 2;
    ASSERT_TRUE(shown());
    EXPECT_EQ(qobject_cast<QLineEdit*>(host.control(window->id(), 6))->text(),
              QStringLiteral("Member 2"));
    EXPECT_EQ(qobject_cast<QComboBox*>(host.control(window->id(), 8))->currentText(),
              QStringLiteral("Medical"));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(host.control(window->id(), 10))->isChecked());
    EXPECT_TRUE(host.window(window->id())
                    ->grab()
                    .save(screenshotPath(std::string("desktop-list-") + scheme->name + ".png")));
    const int id = window->id();
    window.reset();
    ASSERT_TRUE(pumpUntil([&] { return host.window(id) == nullptr; }));
    structures.clear();
  }
}

}  // namespace
