// Lists on real widgets: a table model over the rows the program sent, never a copy of them;
// a hundred thousand rows show and scroll; columns, headers (underlined where the format says)
// and colours from the list's format and rows; every date column of the program's lists shows
// its dates whole. Screenshots of a window with a list, entries, a drop list too low for the
// style's box and an option group in both schemes land in the build; the drop list shows its
// descenders and the radios read chosen or not in both.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QBrush>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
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
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/picture.h"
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
  bool underlined;  // the header
};

// The model turns the runtime's columns into what Qt draws: alignments, header texts and the
// header's blue-green-red colours.
TEST(ListModel, ColumnsShowAsTheirFormatSays) {
  const ColumnCase cases[] = {
      {"80L(2)|M_~Course~HT(FFFFFFH)HB(262626H)@s60@", 0, "Course", Qt::AlignLeft, Qt::AlignLeft,
       QColor(0xFF, 0xFF, 0xFF), QColor(0x26, 0x26, 0x26), true},
      {"40R(4)~No.~C(0)@n_6@", 0, "No.", Qt::AlignRight, Qt::AlignHCenter, QColor(), QColor(),
       false},
      {"40D~Sum~", 0, "Sum", Qt::AlignRight, Qt::AlignRight, QColor(), QColor(), false},
      {"60L~A~HB(0000FF)50C(1)|~Équipe~L(0)HT(FF0000H)", 0, "A", Qt::AlignLeft, Qt::AlignLeft,
       QColor(), QColor(0xFF, 0x00, 0x00), false},
      {"60L~A~HB(0000FF)50C(1)|_~Équipe~L(0)HT(FF0000H)", 1, "Équipe", Qt::AlignHCenter,
       Qt::AlignLeft, QColor(0x00, 0x00, 0xFF), QColor(), true},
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
    const QVariant font = model.headerData(c.column, Qt::Horizontal, Qt::FontRole);
    EXPECT_EQ(font.isValid() && font.value<QFont>().underline(), c.underlined);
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
    format "80L(2)|M_~Last Name~)" +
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
    at 250 36 100 9
    choices "Rope Rescue" "Medical" "Logistics"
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

// A radio reads chosen or not by its disc: the unchosen disc's middle is of the ground's kind
// (dark on a dark window, light on a light one), the chosen disc's middle of the other.
void expectRadiosRead(QRadioButton* chosen, QRadioButton* unchosen) {
  ASSERT_NE(chosen, nullptr);
  ASSERT_NE(unchosen, nullptr);
  ASSERT_TRUE(chosen->isChecked());
  ASSERT_FALSE(unchosen->isChecked());
  auto middle = [](QRadioButton* radio) {
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect disc =
        radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    return radio->grab().toImage().pixelColor(disc.center()).lightness();
  };
  QWidget* window = chosen->window();
  const bool darkGround = window->palette().color(window->backgroundRole()).lightness() < 128;
  const bool darkText = chosen->palette().color(QPalette::WindowText).lightness() < 128;
  ASSERT_NE(darkGround, darkText) << "the scheme's radios are not drawn against their ground";
  EXPECT_EQ(middle(unchosen) < 128, darkGround) << "the unchosen disc reads as chosen";
  EXPECT_EQ(middle(chosen) < 128, !darkGround) << "the chosen disc reads as unchosen";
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

  // The underlined column's header is drawn underlined, in the list's font; the others not.
  int headersDrawn = 0;
  for (const desktoptest::DrawnText& drawn : desktoptest::drawnTexts(list)) {
    if (drawn.baseline.y() > list->horizontalHeader()->height()) continue;
    SCOPED_TRACE(drawn.text.toStdString());
    ++headersDrawn;
    EXPECT_EQ(drawn.font.underline(), drawn.text == QStringLiteral("Last Name"));
    EXPECT_EQ(drawn.font.family(), list->font().family());
    EXPECT_EQ(drawn.font.pointSize(), list->font().pointSize());
  }
  EXPECT_EQ(headersDrawn, 3);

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

// A list of the program's windows alone, in its window's font, as wide as its columns.
std::string listWindow(const rw::WindowStructure& structure, const rw::ControlDef& list,
                       int width) {
  auto font = [](const rw::Font& f) {
    if (f.name.empty()) return std::string();
    return "font \"" + f.name + "\" " + std::to_string(f.size) + (f.bold ? " bold" : "") +
           (f.italic ? " italic" : "") + "\n";
  };
  const std::string at = std::to_string(width) + " 210\n";
  return "module test$dates\nwindow DATES\ntitle \"Dates\"\nat 0 0 " + at + font(structure.font) +
         "flags mdi\ncontrol 1 list ?BROWSE:1\nat 0 0 " + at + "format \"" + list.format + "\"\n" +
         font(list.font) + "end\n";
}

// Every date column of the program's lists shows each month's date whole at the column's
// designed width, in its window's font: within the column, never cut short.
TEST_F(ListTest, DateColumnsShowTheirWholeDates) {
  bool any = false;
  for (const rw::Resource& resource : rw::resources()) {
    if (!resource.name.starts_with("windows/")) continue;
    std::vector<rw::WindowStructure> linked;
    ASSERT_TRUE(rw::parseStructures({}, resource.data, &linked, nullptr));
    for (const rw::WindowStructure& structure : linked) {
      for (const rw::ControlDef& control : structure.controls) {
        if (control.type != rw::ControlType::List) continue;
        const std::vector<rw::ListColumn> columns = rw::parseListFormat(control.format);
        std::vector<std::pair<std::size_t, rt::Picture>> dates;
        int width = 8;
        for (std::size_t c = 0; c < columns.size(); ++c) {
          width += columns[c].width;
          const auto picture = rt::Picture::parse(columns[c].picture);
          if (picture && picture->kind == rt::PictureKind::Date) dates.emplace_back(c, *picture);
        }
        if (dates.empty()) continue;
        SCOPED_TRACE(structure.module + " " + structure.label + " " + control.use);
        any = true;

        // The 28th of each month: every month's name in every date picture.
        auto rows = std::make_shared<rw::ListRows>();
        for (int month = 1; month <= 12; ++month) {
          std::vector<std::string> cells(columns.size());
          for (const auto& [c, picture] : dates)
            cells[c] = rt::format(picture, rt::dayNumber(2024, month, 28));
          rows->cells.push_back(std::move(cells));
        }
        std::string error;
        ASSERT_TRUE(rw::parseStructures("test$dates", listWindow(structure, control, width),
                                        &structures, &error))
            << error;
        window = std::make_unique<rw::Window>(structures.front(), "Dates");
        window->state(1).rows = rows;
        window->open();
        ASSERT_TRUE(shown());
        list = qobject_cast<QTableView*>(host.control(window->id(), 1));
        ASSERT_NE(list, nullptr);

        const std::vector<desktoptest::DrawnText> drawn = desktoptest::drawnTexts(list);
        const int top = list->frameWidth() + list->horizontalHeader()->height();
        for (int row = 0; row < 12; ++row) {
          for (const auto& [c, picture] : dates) {
            const int column = static_cast<int>(c);
            const QRect cell(list->frameWidth() + list->columnViewportPosition(column),
                             top + list->rowViewportPosition(row), list->columnWidth(column),
                             list->rowHeight(row));
            const QString date = QString::fromStdString(rows->cells[row][c]).trimmed();
            const desktoptest::DrawnText* shown = nullptr;
            for (const desktoptest::DrawnText& d : drawn)
              if (cell.contains(d.baseline.toPoint())) shown = &d;
            ASSERT_NE(shown, nullptr) << date.toStdString() << " is not drawn";
            EXPECT_EQ(shown->text.toStdString(), date.toStdString());
            const double right =
                shown->baseline.x() + QFontMetricsF(shown->font).horizontalAdvance(shown->text);
            EXPECT_LE(right, cell.x() + cell.width() - 1) << date.toStdString() << " runs over";
          }
        }
        const int id = window->id();
        window.reset();
        ASSERT_TRUE(pumpUntil([&] { return host.window(id) == nullptr; }));
        structures.clear();
      }
    }
  }
  EXPECT_TRUE(any) << "no list with a date column";
}

TEST_F(ListTest, TheSchemesOnScreen) {
  for (const Scheme* scheme : {&kDark, &kLight}) {
    SCOPED_TRACE(scheme->name);
    open(*scheme, memberRows(40));
    window->state(2).value = "mem";
    window->state(6).value = "Member 2";
    window->state(8).value = "Rope Rescue";
    window->state(9).value = "Yes";
    window->state(4).selected = 2;
    ASSERT_TRUE(shown());
    EXPECT_EQ(qobject_cast<QLineEdit*>(host.control(window->id(), 6))->text(),
              QStringLiteral("Member 2"));
    EXPECT_EQ(qobject_cast<QComboBox*>(host.control(window->id(), 8))->currentText(),
              QStringLiteral("Rope Rescue"));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(host.control(window->id(), 10))->isChecked());
    desktoptest::expectDescendersShow(qobject_cast<QComboBox*>(host.control(window->id(), 8)));
    expectRadiosRead(qobject_cast<QRadioButton*>(host.control(window->id(), 10)),
                     qobject_cast<QRadioButton*>(host.control(window->id(), 11)));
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
