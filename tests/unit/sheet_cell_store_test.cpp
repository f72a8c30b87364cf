// A sheet's cells kept row by row: written in any order, they are read back in (row, column)
// order, found where they are and nowhere else, and a block written over cells that partly
// exist fills the gaps without moving what was there.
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
    for (const Key& k : c.written) store[k].value.number = k.first * 100 + k.second;
    EXPECT_EQ(keysOf(store), c.read);
    EXPECT_EQ(store.size(), c.read.size());
    EXPECT_EQ(store.empty(), c.read.empty());
    for (const Key& k : c.read) {
      const auto it = store.find(k);
      ASSERT_NE(it, store.end());
      EXPECT_EQ(it->second.value.number, k.first * 100 + k.second);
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
      (*store)[k].value = {sheet::CellValue::Kind::Text, 0, "long enough to be on the heap"};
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
         c[{9, 9}].fill = 1;
         c = *s;
         return c;
       },
       written},
      {"move", [](std::unique_ptr<CellStore>& s) { return CellStore(std::move(*s)); }, {}},
      {"move assigned",
       [](std::unique_ptr<CellStore>& s) {
         CellStore c;
         c[{9, 9}].fill = 1;
         c = std::move(*s);
         return c;
       },
       {}},
  };
  for (const Case& c : cases) {
    auto source = filled();
    CellStore made = c.make(source);
    EXPECT_EQ(keysOf(*source), c.leftInSource) << c.name;
    (*source)[{2, 2}].fill = 5;  // a source left empty still takes cells
    EXPECT_EQ(source->find({2, 2})->second.fill, 5) << c.name;
    source.reset();
    made[{1, 5}].fill = 3;
    made[{3, 1}].fill = 4;
    EXPECT_EQ(keysOf(made), (std::vector<Key>{{1, 1}, {1, 2}, {1, 5}, {3, 1}, {4, 3}})) << c.name;
    EXPECT_EQ(made.find({4, 3})->second.value.text, "long enough to be on the heap") << c.name;
  }
}

TEST(CellStore, ABlockFillsItsGapsAndKeepsWhatWasThere) {
  sheet::SpreadsheetApp::resetAll();
  std::shared_ptr<sheet::SpreadsheetApp> app;
  bool isNew = false;
  ASSERT_FALSE(sheet::SpreadsheetApp::getServer(false, app, isNew).failed());
  auto s = std::make_shared<sheet::Sheet>();
  s->cells[{3, 3}].fill = 7;
  s->cells[{6, 1}].fill = 8;  // below the block
  s->cells[{1, 9}].fill = 9;  // above it, beside
  ASSERT_FALSE(app->modify(s, CellBlock{2, 2, 4, 3}, "Bold",
                           [](Cell& cell, std::int32_t, std::int32_t) { cell.font.bold = true; })
                   .failed());
  EXPECT_EQ(keysOf(s->cells),
            (std::vector<Key>{{1, 9}, {2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 2}, {4, 3}, {6, 1}}));
  const Cell& kept = s->cells[Key{3, 3}];
  EXPECT_EQ(kept.fill, 7);
  EXPECT_TRUE(kept.font.bold);
  EXPECT_FALSE((s->cells[Key{6, 1}].font.bold));
  CellBlock used;
  ASSERT_FALSE(app->usedRange(s, used).failed());
  EXPECT_EQ(used, (CellBlock{1, 1, 6, 9}));
  // A block without columns makes no row.
  ASSERT_FALSE(
      app->modify(s, CellBlock{20, 3, 20, 2}, "Bold", [](Cell&, std::int32_t, std::int32_t) {})
          .failed());
  ASSERT_FALSE(app->usedRange(s, used).failed());
  EXPECT_EQ(used, (CellBlock{1, 1, 6, 9}));
  sheet::SpreadsheetApp::resetAll();
}

}  // namespace
