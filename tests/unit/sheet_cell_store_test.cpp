// A sheet's cells kept row by row: written in any order, they are read back in (row, column)
// order, found where they are and nowhere else. A sheet's formats: each reaches the cells of its
// block, in the order written, whether they hold a value or not; read through a grid of looks
// they give every cell the look its formats give it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "sheet_export/spreadsheet_app.h"

namespace {

using sheet::Cell;
using sheet::CellBlock;
using sheet::CellStore;
using Key = CellStore::Key;

std::vector<Key> keysOf(const CellStore& store) {
  std::vector<Key> keys;
  for (const auto& [at, cell] : store) keys.push_back(at);
  return keys;
}

TEST(CellStore, CellsWrittenInAnyOrderAreReadInRowAndColumnOrder) {
  const struct Case {
    std::vector<Key> written;
    std::vector<Key> read;
  } cases[] = {
      {{{1, 1}, {1, 2}, {2, 1}}, {{1, 1}, {1, 2}, {2, 1}}},
      // A row above those there, a column before those of its row, the same cell twice.
      {{{5, 3}, {2, 7}, {5, 1}, {9, 2}, {2, 7}, {1, 4}}, {{1, 4}, {2, 7}, {5, 1}, {5, 3}, {9, 2}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    CellStore store;
    for (const Key& k : c.written) store[k].number = k.first * 100 + k.second;
    EXPECT_EQ(keysOf(store), c.read);
    EXPECT_EQ(store.size(), c.read.size());
    EXPECT_EQ(store.empty(), c.read.empty());
    for (const Key& k : c.read) {
      const auto it = store.find(k);
      ASSERT_NE(it, store.end());
      EXPECT_EQ(it->second.number, k.first * 100 + k.second);
    }
    // Beside every cell there is none: before and after it in its row, above and below.
    for (const Key& k : c.read) {
      for (const Key& near : {Key{k.first, k.second + 100}, Key{k.first + 100, k.second},
                              Key{k.first, 0}, Key{0, k.second}})
        EXPECT_EQ(store.find(near), store.end());
    }
  }
}

// A copy, a moved-to and a moved-from store each stand on their own: every one keeps its
// cells, and takes new ones, after the store it came from has gone.
TEST(CellStore, CopiesAndMovesOutliveTheirSource) {
  const std::vector<Key> written = {{1, 1}, {1, 2}, {4, 3}};
  const auto filled = [&] {
    auto store = std::make_unique<CellStore>();
    for (const Key& k : written)
      (*store)[k] = {sheet::CellValue::Kind::Text, 0, "long enough to be on the heap"};
    return store;
  };
  const struct Case {
    const char* name;
    std::function<CellStore(std::unique_ptr<CellStore>&)> make;
    std::vector<Key> leftInSource;
  } cases[] = {
      {"copy", [](std::unique_ptr<CellStore>& s) { return CellStore(*s); }, written},
      {"copy assigned",
       [](std::unique_ptr<CellStore>& s) {
         CellStore c;
         c[{9, 9}].number = 1;
         c = *s;
         return c;
       },
       written},
      {"move", [](std::unique_ptr<CellStore>& s) { return CellStore(std::move(*s)); }, {}},
      {"move assigned",
       [](std::unique_ptr<CellStore>& s) {
         CellStore c;
         c[{9, 9}].number = 1;
         c = std::move(*s);
         return c;
       },
       {}},
  };
  for (const Case& c : cases) {
    auto source = filled();
    CellStore made = c.make(source);
    EXPECT_EQ(keysOf(*source), c.leftInSource) << c.name;
    (*source)[{2, 2}].number = 5;  // a source left empty still takes cells
    EXPECT_EQ(source->find({2, 2})->second.number, 5) << c.name;
    source.reset();
    made[{1, 5}].number = 3;
    made[{3, 1}].number = 4;
    EXPECT_EQ(keysOf(made), (std::vector<Key>{{1, 1}, {1, 2}, {1, 5}, {3, 1}, {4, 3}})) << c.name;
    EXPECT_EQ(made.find({4, 3})->second.text, "long enough to be on the heap") << c.name;
  }
}

TEST(CellStore, AFormatReachesItsBlockAndKeepsTheValuesThere) {
  sheet::SpreadsheetApp::resetAll();
  std::shared_ptr<sheet::SpreadsheetApp> app;
  bool isNew = false;
  ASSERT_FALSE(sheet::SpreadsheetApp::getServer(false, app, isNew).failed());
  auto s = std::make_shared<sheet::Sheet>();
  s->cells[{3, 3}].number = 7;
  s->cells[{6, 1}].number = 8;  // below the block
  s->cells[{1, 9}].number = 9;  // above it, beside
  ASSERT_FALSE(
      app->modify(s, CellBlock{2, 2, 4, 3}, "Bold",
                  [](sheet::CellLook& look, std::int32_t, std::int32_t) { look.font.bold = true; })
          .failed());
  EXPECT_EQ(keysOf(s->cells), (std::vector<Key>{{1, 9}, {3, 3}, {6, 1}}));
  const Cell kept = s->cellAt(3, 3);
  EXPECT_EQ(kept.value.number, 7);
  EXPECT_TRUE(kept.font.bold);
  EXPECT_TRUE(s->cellAt(2, 2).font.bold) << "an empty cell of the block";
  for (const Key& outside : {Key{6, 1}, Key{1, 2}, Key{2, 4}, Key{5, 3}})
    EXPECT_FALSE(s->cellAt(outside.first, outside.second).font.bold)
        << outside.first << "," << outside.second;
  CellBlock used;
  ASSERT_FALSE(app->usedRange(s, used).failed());
  EXPECT_EQ(used, (CellBlock{1, 1, 6, 9}));
  // A block without columns reaches no cell.
  ASSERT_FALSE(app->modify(s, CellBlock{20, 3, 20, 2}, "Bold",
                           [](sheet::CellLook&, std::int32_t, std::int32_t) {})
                   .failed());
  ASSERT_FALSE(app->usedRange(s, used).failed());
  EXPECT_EQ(used, (CellBlock{1, 1, 6, 9}));
  sheet::SpreadsheetApp::resetAll();
}

// The grid works a look out once for each part its formats treat alike: every cell of a region
// gets the look the formats give it one by one, edges, corners, single rows and columns of
// blocks, overlapping blocks and the order they were written in included.
TEST(CellStore, AGridOfLooksGivesEveryCellItsFormatsLook) {
  sheet::Sheet s;
  const auto border = [](const CellBlock& b) {
    return [b](sheet::CellLook& look, std::int32_t row, std::int32_t column) {
      // As the table borders are: edges on the block's rims, lines inside it.
      if (column == b.firstColumn) look.left.lineStyle = 1;
      if (row == b.firstRow) look.top.lineStyle = 1;
      if (row == b.lastRow) look.bottom.lineStyle = 1;
      if (column == b.lastColumn) look.right.lineStyle = 1;
      if (column > b.firstColumn) look.left.weight = 3;
      if (row < b.lastRow) look.bottom.weight = 3;
    };
  };
  const std::vector<CellBlock> blocks = {{2, 2, 9, 6}, {5, 1, 5, 8},  {1, 4, 12, 4},
                                         {3, 3, 3, 3}, {7, 5, 11, 9}, {2, 2, 9, 6}};
  int n = 0;
  for (const CellBlock& b : blocks) {
    s.formats.push_back({b, border(b)});
    const int fill = ++n;
    s.formats.push_back({b, [fill](sheet::CellLook& look, std::int32_t, std::int32_t) {
                           look.fill = look.fill * 10 + fill;  // the order they are applied in
                         }});
  }
  for (const CellBlock& over :
       {CellBlock{1, 1, 13, 10}, CellBlock{4, 3, 8, 5}, CellBlock{5, 5, 5, 5}}) {
    const sheet::LookGrid grid(s, over);
    for (std::int32_t r = over.firstRow; r <= over.lastRow; ++r) {
      for (std::int32_t c = over.firstColumn; c <= over.lastColumn; ++c) {
        const sheet::CellLook want = s.lookAt(r, c);
        EXPECT_TRUE(sheet::sameLook(grid.lookAt(r, c), want)) << r << "," << c;
        EXPECT_EQ(grid.formatted(grid.band(r), c), !sheet::sameLook(want, sheet::CellLook{}))
            << r << "," << c;
      }
    }
  }
}

}  // namespace
