// A browse list's rows kept as their fields' bytes and made text only when read: each cell
// shows its own row's field through its column's picture, and a row goes back into the record
// buffers whole.
#include "framework/browse_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/files.h"
#include "runtime/date.h"
#include "runtime/store/record.h"
#include "runtime/text.h"

namespace {

namespace ord = dict::ord;
using rt::store::RecordBuffer;

std::optional<rt::Picture> pic(const char* text) {
  return *text ? rt::Picture::parse(text) : std::nullopt;
}

// Training records: a text, a date, a long and a byte column in the record's own order and
// out of it, so that a column's place in the row differs from its place in the record.
struct Fixture {
  RecordBuffer rec{dict::layoutOf(dict::FileId::Orders)};
  std::vector<fw::BrowseColumn> columns = {
      {&rec, ord::FOLLOWUP}, {&rec, ord::NAME}, {&rec, ord::CUSTNUMBER}, {&rec, ord::ORDERSHIPPED}};

  std::shared_ptr<fw::BrowseCells> cells(std::vector<const char*> pictures) {
    std::vector<std::optional<rt::Picture>> parsed;
    for (const char* p : pictures) parsed.push_back(pic(p));
    return std::make_shared<fw::BrowseCells>(fw::BrowseCells::describe(columns, parsed), nullptr);
  }
  void add(fw::BrowseCells& to, const char* name, std::int32_t day, std::int32_t number,
           int shipped) {
    rec.clear();
    rec.setText(ord::NAME, name);
    rec.setDate(ord::FOLLOWUP, day);
    rec.setNumber(ord::CUSTNUMBER, number);
    rec.setNumber(ord::ORDERSHIPPED, shipped);
    to.addRow(columns);
  }
};

TEST(BrowseCells, EachCellShowsItsRowsFieldThroughItsColumnsPicture) {
  const struct Case {
    const char* pictures[4];
    const char* name;
    std::int32_t day, number;
    int shipped;
    std::vector<std::string> shown;
  } cases[] = {
      {{"d17", "s8", "n6", ""},
       "Côté, Isabelle",
       rt::dayNumber(2024, 3, 14),
       12345,
       1,
       {"3/14/2024", "Côté, Is", "12,345", "1"}},
      {{"d17", "", "", "n3"}, "Adams  ", 0, -7, 255, {"", "Adams", "-7", "255"}},
      {{"d6", "s20", "n07", ""},
       "O'Brien",
       rt::dayNumber(1801, 1, 1),
       0,
       0,
       {"01/01/1801", "O'Brien             ", "0000000", "0"}},
      {{"", "", "", ""}, "", rt::dayNumber(2024, 3, 14), 0, 0, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto cells = f.cells({c.pictures[0], c.pictures[1], c.pictures[2], c.pictures[3]});
    // Rows around it hold other values, so a cell read from the wrong row shows.
    f.add(*cells, "Before", rt::dayNumber(2000, 1, 1), 1, 2);
    f.add(*cells, c.name, c.day, c.number, c.shipped);
    f.add(*cells, "After", rt::dayNumber(2030, 6, 30), 3, 4);
    rt::window::ListRows rows;
    rows.source = cells;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows.columnCount(), 4u);
    if (c.shown.empty()) {
      // Without pictures a date shows as its day number.
      EXPECT_EQ(rows.cell(1, 0), std::to_string(c.day));
      continue;
    }
    EXPECT_EQ(rows.row(1), c.shown) << c.name;
    EXPECT_EQ(rows.cell(1, 4), "") << "past the row's cells";
  }
}

TEST(BrowseCells, AnExportReadsEachCellAsItsFieldStoresItNotAsItShows) {
  const struct Case {
    const char* name;
    std::int32_t day, number;
    int shipped;
    std::vector<std::string> stored;
  } cases[] = {
      {"Côté, Isabelle",
       rt::dayNumber(2024, 3, 14),
       12345,
       1,
       {std::to_string(rt::dayNumber(2024, 3, 14)), "Côté, Isabelle", "12345", "1"}},
      {"Adams  ", 0, -7, 255, {"0", "Adams", "-7", "255"}},
      {"007", rt::dayNumber(1801, 1, 1), 0, 0, {"4", "007", "0", "0"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Pictures that cut, group and pad: none of it reaches the stored value.
    auto cells = f.cells({"d17", "s8", "n07", "n3"});
    f.add(*cells, "Before", rt::dayNumber(2000, 1, 1), 1, 2);
    f.add(*cells, c.name, c.day, c.number, c.shipped);
    f.add(*cells, "After", rt::dayNumber(2030, 6, 30), 3, 4);
    rt::window::ListRows rows;
    rows.source = cells;
    for (std::size_t column = 0; column < 4; ++column)
      EXPECT_EQ(rows.stored(1, column), c.stored[column]) << c.name << " column " << column;
    EXPECT_EQ(rows.stored(1, 4), "") << "past the row's cells";
  }
  // Rows kept as texts store what they show.
  rt::window::ListRows texts;
  texts.cells = {{"Ropes", "12"}};
  EXPECT_EQ(texts.stored(0, 1), "12");
}

TEST(BrowseCells, ARowGoesBackIntoTheRecordAsItWasAdded) {
  // Texts are kept without their trailing blanks: blanks inside, none at all, a whole field.
  const std::string names[] = {"",
                               "A",
                               "Adams",
                               "Smith        Jones",
                               "  leading",
                               "Côté, Isabelle",
                               std::string(119, 'x') + " ",
                               std::string(120, 'y')};
  for (const std::string& name : names) {
    Fixture f;
    auto cells = f.cells({"d17", "s20", "", ""});
    f.add(*cells, "Before", 1, 2, 3);
    f.add(*cells, name.c_str(), rt::dayNumber(2024, 3, 14), 7, 1);
    const RecordBuffer added = f.rec;
    f.add(*cells, "After", 0, 8, 0);
    cells->copyRow(1, f.columns);
    EXPECT_TRUE(f.rec == added) << '"' << name << '"';
  }
}

// Texts of any width keep their bytes, whether the reader gave their lengths (as a view reads
// them, trailing blanks the file stored included) or the cells looked for their ends; a list
// that shrank gives back the room it had.
TEST(BrowseCells, TextsOfAnyWidthKeepTheirBytesAndAShrunkListItsRoom) {
  using rt::store::FieldType;
  const rt::store::FileLayout layout(rt::store::FileDef{"WIDE",
                                                        "WID",
                                                        {{"WID:ONE", FieldType::String, 1},
                                                         {"WID:SHORT", FieldType::String, 255},
                                                         {"WID:LONG", FieldType::String, 300},
                                                         {"WID:DAY", FieldType::Date, 0}},
                                                        {},
                                                        {}});
  RecordBuffer rec(layout);
  const std::vector<fw::BrowseColumn> columns = {{&rec, 3}, {&rec, 4}, {&rec, 1}, {&rec, 2}};
  const struct Case {
    std::string one, shortText, longText;
  } cases[] = {
      {"", "", ""},
      {"x", std::string(255, 's'), std::string(300, 'l')},
      {" ", std::string(254, 's') + " ", std::string(256, 'l') + "  end"},
      {"y", "mid  blanks", std::string(299, 'l') + " "},
  };
  std::uint32_t given[4] = {};
  for (const bool known : {false, true}) {
    auto cells = std::make_shared<fw::BrowseCells>(fw::BrowseCells::describe(columns, {}), nullptr);
    const fw::BrowseCells::Sources sources =
        known ? cells->sources(columns, {&given[2], nullptr, &given[0], &given[1]})
              : cells->sources(columns);
    std::vector<RecordBuffer> added;
    for (const Case& c : cases) {
      rec.clear();
      rec.setText(1, c.one);
      rec.setText(2, c.shortText);
      rec.setText(3, c.longText);
      rec.setDate(4, rt::dayNumber(2024, 3, 14));
      // As a file may give them: with blanks of their own at the end.
      given[0] = static_cast<std::uint32_t>(c.one.size());
      given[1] = static_cast<std::uint32_t>(c.shortText.size());
      given[2] = static_cast<std::uint32_t>(c.longText.size());
      cells->addRow(sources);
      added.push_back(rec);
    }
    for (std::size_t row = 0; row < std::size(cases); ++row) {
      rec.clear();
      cells->copyRow(row, columns);
      EXPECT_TRUE(rec == added[row]) << "row " << row << (known ? ", lengths given" : "");
      EXPECT_EQ(cells->bytesOf(row, 0), rt::clip(cases[row].longText)) << row;
      EXPECT_EQ(cells->bytesOf(row, 3), rt::clip(cases[row].shortText)) << row;
    }
  }

  // Room for 10,000 rows taken by 10: the rest goes back.
  Fixture f;
  auto large = f.cells({"", "", "", ""});
  for (int i = 0; i < 10000; ++i) f.add(*large, "Someone, Anyone", i, i, 1);
  auto small = std::make_shared<fw::BrowseCells>(fw::BrowseCells::describe(f.columns, {}),
                                                 large->rowCount(), large->byteCount());
  for (int i = 0; i < 10; ++i) small->addRowOf(*large, static_cast<std::size_t>(i));
  ASSERT_GE(small->byteRoom(), large->byteCount());
  small->fit();
  EXPECT_EQ(small->byteRoom(), small->byteCount());
  EXPECT_EQ(small->rowCount(), 10u);
  rt::window::ListRows rows;
  rows.source = small;
  EXPECT_EQ(rows.stored(9, 1), "Someone, Anyone");
  EXPECT_EQ(rows.stored(9, 0), "9");
}

// A memo's column shows the memo's start, cut on a character, beside the fields; putting the
// row back leaves the memo to the record read with it.
TEST(BrowseCells, AMemoColumnShowsTheMemosStartCutOnACharacter) {
  namespace exe = dict::exe;
  RecordBuffer rec{dict::layoutOf(dict::FileId::Exercise)};
  const std::vector<fw::BrowseColumn> columns = {{&rec, exe::NAME},
                                                 {&rec, 0, exe::ROLEPLAYERS_MEMO}};
  auto cells = std::make_shared<fw::BrowseCells>(
      fw::BrowseCells::describe(columns, {pic("s40"), pic("s255")}), nullptr);
  const struct Case {
    std::string memo, shown;
  } cases[] = {
      {"Fire brigade", "Fire brigade"},
      {"", ""},
      // 254 letters and a two-byte character: the character does not fit in 255 bytes.
      {std::string(254, 'a') + "é and more", std::string(254, 'a')},
      {"Two\nlines", "Two\nlines"},
  };
  for (const Case& c : cases) {
    rec.clear();
    rec.setText(exe::NAME, "Drill");
    rec.setMemo(exe::ROLEPLAYERS_MEMO, c.memo);
    cells->addRow(columns);
  }
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    // Shown through s40 and s255: padded to the picture's width.
    EXPECT_EQ(rt::clip(cells->cell(row, 0)), "Drill");
    EXPECT_EQ(rt::clip(cells->cell(row, 1)), cases[row].shown) << row;
    // An export takes the memo's start as kept, not a field of the record.
    EXPECT_EQ(cells->stored(row, 1), rt::clip(cases[row].shown)) << row;
  }
  rec.clear();
  rec.setMemo(exe::ROLEPLAYERS_MEMO, "kept");
  cells->copyRow(0, columns);
  EXPECT_EQ(rt::clip(rec.text(exe::NAME)), "Drill");
  EXPECT_EQ(rec.memo(exe::ROLEPLAYERS_MEMO), "kept");
}

}  // namespace
