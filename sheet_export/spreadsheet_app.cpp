/*
 * An in-memory spreadsheet application that answers the calls an export makes: a process-wide
 * registry hands out instances, and each instance holds workbooks of sheets under its own mutex.
 * Each call that stands for an application member first passes gate, which returns and removes a
 * failure queued by failOnce under that member's name, so one chosen call can be made to fail
 * once. A sheet keeps its cells in a CellStore, with rows sorted by number and each row's cells
 * sorted by column, all drawn from the store's own arena. Its formats are blocks with change
 * functions, applied in the order they were added. LookGrid groups a block into parts of one look
 * so autoFitColumns can read number formats per part, and addresses are read in A1 or R1C1 form.
 */
#include "sheet_export/spreadsheet_app.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace sheet {
namespace {

// Process-wide state behind getServer: whether the application counts as installed, the instance
// later callers share, and every instance made since the last resetAll. Only setInstalled(false)
// makes getServer refuse new instances, and resetAll sets installed back to true.
struct Registry {
  std::mutex mutex;  // guards the fields below
  bool installed = true;
  std::shared_ptr<SpreadsheetApp> running;
  std::vector<std::shared_ptr<SpreadsheetApp>> started;
};

// A function-local static, so the registry is built on first use; its mutex is separate from each
// app's mutex_.
Registry& registry() {
  static Registry r;
  return r;
}

// The international settings the application answers, by index.
struct IntlEntry {
  std::int32_t index;
  const char* text;
};
constexpr IntlEntry kInternational[] = {
    {3, "."},  {4, ","},  {5, ","},  {6, "R"},  {7, "C"},  {17, "/"}, {18, ":"},       {19, "y"},
    {20, "m"}, {21, "d"}, {22, "h"}, {23, "m"}, {24, "s"}, {25, "$"}, {26, "General"},
};

constexpr std::int32_t kLocaleCurrency = 27;  // LOCALE_ICURRENCY

// Sheet names compare case-insensitively, so "Sheet1" and "SHEET1" are the same name. The cast
// keeps bytes above 127 from reaching tolower as negative values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Every byte that does not continue a character (10xxxxxx) starts one. Fitting a column
// counts every text of it: eight bytes at a time.
std::size_t characters(std::string_view utf8) {
  // A byte's top bit survives the mask only when it is set and the bit below it, moved up by w <<
  // 1, is clear, which is exactly the 10xxxxxx pattern. Bits shifted in from the neighbouring byte
  // land below the top bit and are masked away. Example: "é" is C3 A9, and only A9 counts, so two
  // bytes give one character.
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  std::size_t continuing = 0, i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, utf8.data() + i, 8);
    continuing += static_cast<std::size_t>(std::popcount(w & ~(w << 1) & kTop));
  }
  // The tail of fewer than eight bytes is checked one byte at a time.
  for (; i < utf8.size(); ++i) continuing += (static_cast<unsigned char>(utf8[i]) & 0xC0u) == 0x80u;
  return utf8.size() - continuing;
}

// Refusals carry kErrRefused with a message text, while the bare failures elsewhere give no
// description.
Status refused(std::string description) { return {kErrRefused, std::move(description)}; }

}  // namespace

// Returns the running instance unless forceNew is set; otherwise it makes one, which is refused
// only while installed is false. The first instance made becomes the running one and stays so
// until resetAll, so a forced second instance is reachable only through app and instances(). The
// outputs are cleared first, so a refusal leaves app null and isNew false.
Status SpreadsheetApp::getServer(bool forceNew, std::shared_ptr<SpreadsheetApp>& app, bool& isNew) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  app.reset();
  isNew = false;
  if (!forceNew && r.running) {
    app = r.running;
    return {};
  }
  if (!r.installed) return {kErrClassNotRegistered, {}};
  app = std::make_shared<SpreadsheetApp>();
  isNew = true;
  r.started.push_back(app);
  if (!r.running) r.running = app;
  return {};
}

void SpreadsheetApp::setInstalled(bool installed) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.installed = installed;
}

// Forgets every instance and marks the application installed again; instances still held by
// callers live on through their shared_ptr.
void SpreadsheetApp::resetAll() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.running.reset();
  r.started.clear();
  r.installed = true;
}

// A copy taken under the lock, in the order the instances were made.
std::vector<std::shared_ptr<SpreadsheetApp>> SpreadsheetApp::instances() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.started;
}

// Queues one failure for a member name. The next call that gates on that name returns it and
// removes it, so only that one call fails. A second failOnce for the same name before then
// replaces the first.
void SpreadsheetApp::failOnce(std::string member, HResult hr, std::string description) {
  std::lock_guard lock(mutex_);
  failures_[std::move(member)] = Status{hr, std::move(description)};
}

// The arena lives on the heap so its address stays put when stores are swapped or moved: each
// row's pmr vector keeps pointing at the arena it allocates from. A monotonic arena frees nothing
// until it is destroyed, so memory of cells that were reallocated stays held until then.
CellStore::CellStore() : arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()) {}

// Rows are copied into vectors made on this store's own arena, never sharing the other's; newRow
// is what binds each copied row to the new arena.
CellStore::CellStore(const CellStore& other) : CellStore() {
  rows_.reserve(other.rows_.size());
  for (const Row& r : other.rows_) {
    rows_.push_back(newRow(r.row));
    rows_.back().cells.assign(r.cells.begin(), r.cells.end());
  }
}

// Leaves other with this store's fresh arena and no rows, so it stays usable.
CellStore::CellStore(CellStore&& other) : CellStore() { swap(other); }

// Copy-and-swap: the argument is copied or moved in, then swapped, and the old rows and arena go
// when other is destroyed.
CellStore& CellStore::operator=(CellStore other) noexcept {
  swap(other);
  return *this;
}

// Swapping the arena pointer together with the rows keeps every row with its own arena. Both
// cached column bounds are dropped, since each store now holds the other's rows.
void CellStore::swap(CellStore& other) noexcept {
  std::swap(arena_, other.arena_);
  rows_.swap(other.rows_);
  columnsKnown_ = other.columnsKnown_ = false;
}

// Returns false when there are no rows. Otherwise the bounds are cached until a call that can
// change cells (row, makeRow, eachRow, non-const find, swap) drops them. Front and back are read
// without a check, so every row must hold a cell. Example: rows with cells in columns 2..4 and
// 5..9 give first 2 and last 9.
bool CellStore::columns(std::int32_t& first, std::int32_t& last) const {
  if (rows_.empty()) return false;
  if (!columnsKnown_) {
    // Each row's cells are in order: its first and last are enough.
    firstColumn_ = kMaxColumn;
    lastColumn_ = 1;
    for (const Row& r : rows_) {
      firstColumn_ = std::min(firstColumn_, r.cells.front().first.second);
      lastColumn_ = std::max(lastColumn_, r.cells.back().first.second);
    }
    columnsKnown_ = true;
  }
  first = firstColumn_;
  last = lastColumn_;
  return true;
}

// Rows are always made through here, so every row's cell vector is bound to this store's arena.
CellStore::Row CellStore::newRow(std::int32_t number) {
  return Row{number, std::pmr::vector<Entry>(arena_.get())};
}

std::size_t CellStore::size() const {
  std::size_t n = 0;
  for (const Row& r : rows_) n += r.cells.size();
  return n;
}

// Binary search over rows kept in ascending order; null when the row is absent. The cache is
// dropped because the caller gets a pointer it may change cells through.
CellStore::Row* CellStore::row(std::int32_t number) {
  columnsKnown_ = false;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), number,
                             [](const Row& r, std::int32_t n) { return r.row < n; });
  return it != rows_.end() && it->row == number ? &*it : nullptr;
}

// Returns the existing row, or inserts one at its sorted place, so rows_ stays ascending without
// duplicates. A reference into rows_ stays good only until the next insertion.
CellStore::Row& CellStore::makeRow(std::int32_t number) {
  columnsKnown_ = false;
  // Sheets are written top down: a new row is nearly always the last.
  if (rows_.empty() || rows_.back().row < number) return rows_.emplace_back(newRow(number));
  auto it = std::lower_bound(rows_.begin(), rows_.end(), number,
                             [](const Row& r, std::int32_t n) { return r.row < n; });
  if (it != rows_.end() && it->row == number) return *it;
  return *rows_.insert(it, newRow(number));
}

std::vector<CellStore::Row>::const_iterator CellStore::firstRowFrom(std::int32_t number) const {
  return std::lower_bound(rows_.begin(), rows_.end(), number,
                          [](const Row& r, std::int32_t n) { return r.row < n; });
}

// Calls each for every row number from first to last in order, making missing rows, so afterwards
// rows first..last all exist. Example: with rows 2 and 5, eachRow(3, 5) lands on row 5 at index 1;
// row 3 is inserted there, then row 4 at index 2, and row 5 is found at index 3. Nothing is called
// when last < first.
void CellStore::eachRow(std::int32_t first, std::int32_t last,
                        const std::function<void(Row&)>& each) {
  columnsKnown_ = false;
  // One search for the first row, then a step a row; a missing row is made in its place. A
  // block below every row (a list's next row) needs no search.
  auto at = !rows_.empty() && rows_.back().row < first
                ? rows_.size()
                : static_cast<std::size_t>(firstRowFrom(first) - rows_.cbegin());
  for (std::int32_t r = first; r <= last; ++r, ++at) {
    // Rows are sorted and every number in between is made, so a mismatch at `at` can only mean the
    // row is missing, never that it lies further on.
    if (at == rows_.size() || rows_[at].row != r)
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), newRow(r));
    each(rows_[at]);
  }
}

namespace {
// The place of column `column` in a row's cells, or where it would go.
template <typename Cells>
auto columnPlace(Cells& cells, std::int32_t column) {
  // A row's cells are sorted by column, so a binary search gives either the cell or the sorted
  // place to insert it.
  return std::lower_bound(
      cells.begin(), cells.end(), column,
      [](const CellStore::Entry& e, std::int32_t c) { return e.first.second < c; });
}
}  // namespace

// Makes the row and an empty cell when absent, so even a read through it grows the store; find
// looks without making anything.
CellValue& CellStore::operator[](const Key& at) {
  Row& r = makeRow(at.first);
  auto it = columnPlace(r.cells, at.second);
  if (it == r.cells.end() || it->first.second != at.second)
    it = r.cells.insert(it, Entry{at, CellValue{}});
  return it->second;
}

// Compares every field of the two looks and their fonts. LookGrid uses it to tell an untouched
// part from a formatted one.
bool sameLook(const CellLook& a, const CellLook& b) {
  const auto sameFont = [](const CellFont& x, const CellFont& y) {
    return x.name == y.name && x.size == y.size && x.color == y.color &&
           x.underline == y.underline && x.bold == y.bold && x.italic == y.italic &&
           x.superscript == y.superscript && x.subscript == y.subscript;
  };
  return a.numberFormat == b.numberFormat && sameFont(a.font, b.font) && a.fill == b.fill &&
         a.fillIndex == b.fillIndex && a.left == b.left && a.top == b.top && a.bottom == b.bottom &&
         a.right == b.right && a.horizontalAlignment == b.horizontalAlignment &&
         a.verticalAlignment == b.verticalAlignment && a.wrap == b.wrap;
}

namespace {
bool inBlock(const CellBlock& b, std::int32_t row, std::int32_t column) {
  return row >= b.firstRow && row <= b.lastRow && column >= b.firstColumn && column <= b.lastColumn;
}
bool emptyBlock(const CellBlock& b) {
  return b.lastRow < b.firstRow || b.lastColumn < b.firstColumn;
}
}  // namespace

// Starts from a default look and runs, in the order modify added them, the change of each format
// covering the cell, so a later format's change runs after an earlier one's.
CellLook Sheet::lookAt(std::int32_t row, std::int32_t column) const {
  CellLook look;
  for (const Format& f : formats)
    if (inBlock(f.block, row, column)) f.change(look, row, column);
  return look;
}

// Cell is a CellLook with a value: the cast assigns only the look part. A cell never written keeps
// the default value.
Cell Sheet::cellAt(std::int32_t row, std::int32_t column) const {
  Cell cell;
  static_cast<CellLook&>(cell) = lookAt(row, column);
  if (const auto it = cells.find({row, column}); it != cells.end()) cell.value = it->second;
  return cell;
}

// The smallest block holding every stored cell and every format block, or false when there are
// neither. Example: cells in rows 3..7, columns 2..4, and a format over row 1, columns 1..10, give
// rows 1..7, columns 1..10.
bool Sheet::used(CellBlock& block) const {
  bool any = false;
  const auto take = [&](const CellBlock& b) {
    if (!any) {
      block = b;
      any = true;
      return;
    }
    block = {std::min(block.firstRow, b.firstRow), std::min(block.firstColumn, b.firstColumn),
             std::max(block.lastRow, b.lastRow), std::max(block.lastColumn, b.lastColumn)};
  };
  std::int32_t first = 0, last = 0;
  if (cells.columns(first, last))
    take({cells.rows().front().row, first, cells.rows().back().row, last});
  for (const Format& f : formats) take(f.block);
  return any;
}

// Splits the block into row bands and column parts so each part's look is worked out once.
// Example: block rows 1..10 and one format over rows 3..6 give row cuts 1, 3, 4, 6, 7, 11, so
// bands 1..2, 3, 4..5, 6 and 7..10.
LookGrid::LookGrid(const Sheet& sheet, const CellBlock& over) : over_(over) {
  // Where the parts start: the block's own bounds, and around each format's first and last row
  // and column, so that every format covers a part wholly or not at all, and covers its first
  // and last rows and columns as parts of their own.
  std::vector<std::int32_t> columnCuts;
  // Only a cut after the block's first line and at most one past its last is kept: those two
  // bounds are already listed, and anything beyond them would start parts outside the block.
  const auto cut = [](std::vector<std::int32_t>& cuts, std::int32_t at, std::int32_t low,
                      std::int32_t high) {
    if (at > low && at <= high) cuts.push_back(at);
  };
  rowCuts_ = {over.firstRow, over.lastRow + 1};
  columnCuts = {over.firstColumn, over.lastColumn + 1};
  std::vector<const Format*> inside;
  for (const Format& f : sheet.formats) {
    const CellBlock& b = f.block;
    // Formats wholly outside the block, or naming no cell, add neither cuts nor changes.
    if (emptyBlock(b) || b.lastRow < over.firstRow || b.firstRow > over.lastRow ||
        b.lastColumn < over.firstColumn || b.firstColumn > over.lastColumn)
      continue;
    inside.push_back(&f);
    for (const std::int32_t at : {b.firstRow, b.firstRow + 1, b.lastRow, b.lastRow + 1})
      cut(rowCuts_, at, over.firstRow, over.lastRow);
    for (const std::int32_t at : {b.firstColumn, b.firstColumn + 1, b.lastColumn, b.lastColumn + 1})
      cut(columnCuts, at, over.firstColumn, over.lastColumn);
  }
  // Once sorted and unique, each cut starts one part and the next cut ends it.
  for (auto* cuts : {&rowCuts_, &columnCuts}) {
    std::sort(cuts->begin(), cuts->end());
    cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
  }
  columnParts_ = columnCuts.size() - 1;
  const std::size_t rowParts = rowCuts_.size() - 1;
  // One entry per column of the block maps it to its part, so finding a column's part needs no
  // search; its size grows with the block's width.
  columnPart_.resize(static_cast<std::size_t>(over.lastColumn - over.firstColumn + 1));
  for (std::size_t p = 0; p < columnParts_; ++p)
    for (std::int32_t c = columnCuts[p]; c < columnCuts[p + 1]; ++c)
      columnPart_[static_cast<std::size_t>(c - over.firstColumn)] = static_cast<std::uint32_t>(p);
  looks_.resize(rowParts * columnParts_);
  formatted_.assign(looks_.size(), 0);
  formattedBand_.assign(rowParts, 0);
  const CellLook fresh;
  // Each format's change is given the part's first row and column. The cuts at every format's
  // edges make that cell stand for the whole part.
  for (std::size_t r = 0; r < rowParts; ++r) {
    for (std::size_t c = 0; c < columnParts_; ++c) {
      // Every cell of the part looks as its first does.
      const std::int32_t row = rowCuts_[r], column = columnCuts[c];
      CellLook& look = looks_[r * columnParts_ + c];
      for (const Format* f : inside)
        if (inBlock(f->block, row, column)) f->change(look, row, column);
      // formatted_ marks parts whose look differs from the default, and formattedBand_ marks a row
      // band that holds any such part.
      if (!sameLook(look, fresh)) {
        formatted_[r * columnParts_ + c] = 1;
        formattedBand_[r] = 1;
      }
    }
  }
}

// The band holding a row is the last cut not above it. With cuts 1, 3, 4, 6, 7, 11, row 5 finds 6
// at index 3, so band 2, rows 4..5. The row must not lie above the block's first row.
std::size_t LookGrid::band(std::int32_t row) const {
  return static_cast<std::size_t>(std::upper_bound(rowCuts_.begin(), rowCuts_.end(), row) -
                                  rowCuts_.begin()) -
         1;
}

// The cache is dropped because a non-const iterator can change cells. The iterator holds the rows
// vector and two indexes, so it points at positions rather than at the cell itself.
CellStore::iterator CellStore::find(const Key& at) {
  columnsKnown_ = false;
  const auto r = firstRowFrom(at.first);
  if (r == rows_.end() || r->row != at.first) return end();
  const auto c = columnPlace(r->cells, at.second);
  if (c == r->cells.end() || c->first.second != at.second) return end();
  return {&rows_, static_cast<std::size_t>(r - rows_.begin()),
          static_cast<std::size_t>(c - r->cells.begin())};
}

// The same search, without dropping the cache.
CellStore::const_iterator CellStore::find(const Key& at) const {
  const auto r = firstRowFrom(at.first);
  if (r == rows_.end() || r->row != at.first) return end();
  const auto c = columnPlace(r->cells, at.second);
  if (c == r->cells.end() || c->first.second != at.second) return end();
  return {&rows_, static_cast<std::size_t>(r - rows_.begin()),
          static_cast<std::size_t>(c - r->cells.begin())};
}

// Returns and removes a failure queued by failOnce for this member, or success when none is
// queued. It takes no lock; every caller already holds mutex_.
Status SpreadsheetApp::gate(std::string_view member) {
  const auto it = failures_.find(member);
  if (it == failures_.end()) return {};
  Status s = std::move(it->second);
  failures_.erase(it);
  return s;
}

Status SpreadsheetApp::queryApplication() {
  std::lock_guard lock(mutex_);
  return gate("QueryInterface(_Application)");
}

// A failure queued under the property's own name comes first. A property not present in flags_ is
// an invalid argument and leaves value as it was.
Status SpreadsheetApp::getBool(std::string_view property, bool& value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(property); s.failed()) return s;
  const auto it = flags_.find(property);
  if (it == flags_.end()) return {kErrInvalidArg, {}};
  value = it->second;
  return {};
}

// Only properties already in flags_ can be set; none is ever added here.
Status SpreadsheetApp::setBool(std::string_view property, bool value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(property); s.failed()) return s;
  const auto it = flags_.find(property);
  if (it == flags_.end()) return {kErrInvalidArg, {}};
  it->second = value;
  return {};
}

Status SpreadsheetApp::getWindowState(std::int32_t& state) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("WindowState"); s.failed()) return s;
  state = windowState_;
  return {};
}

Status SpreadsheetApp::setWindowState(std::int32_t state) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("WindowState"); s.failed()) return s;
  windowState_ = state;
  return {};
}

// Answers from kInternational by a linear scan. An index that is not listed is refused with no
// description.
Status SpreadsheetApp::international(std::int32_t index, AppValue& value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("International"); s.failed()) return s;
  for (const IntlEntry& e : kInternational) {
    if (e.index == index) {
      value = AppValue{AppValue::Kind::Text, 0, e.text};
      return {};
    }
  }
  return {kErrRefused, {}};
}

// Any item not in this fixed table is an invalid argument, and value is left as it was.
Status SpreadsheetApp::localeInfo(std::int32_t item, std::string& value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("GetLocaleInfoA"); s.failed()) return s;
  // The currency symbol before the amount with no space; dates day, month, year.
  constexpr IntlEntry kLocale[] = {{kLocaleCurrency, "0"}, {33, "1"}, {34, "1"}};
  for (const IntlEntry& e : kLocale) {
    if (e.index == item) {
      value = e.text;
      return {};
    }
  }
  return {kErrInvalidArg, {}};
}

Status SpreadsheetApp::workbooksCollection() {
  std::lock_guard lock(mutex_);
  return gate("Workbooks");
}

// Once any queued failure has passed, a null workbook gives kErrFail.
Status SpreadsheetApp::sheetsCollection(const WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets"); s.failed()) return s;
  return book ? Status{} : Status{kErrFail, {}};
}

// Counts only the workbooks this app still holds; a book passed to handOver no longer counts.
Status SpreadsheetApp::workbookCount(std::int32_t& count) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Workbooks.Count"); s.failed()) return s;
  count = static_cast<std::int32_t>(books_.size());
  return {};
}

Status SpreadsheetApp::activeWorkbook(WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("ActiveWorkbook"); s.failed()) return s;
  book = activeBook_;
  return {};
}

// Book names count up from booksMade_ and never repeat within this app, even after earlier books
// are handed over. A template is accepted only when omitted, or when given as a type whose decimal
// text equals kWorksheet. The new book holds one active worksheet named Sheet1 and becomes the
// active workbook.
Status SpreadsheetApp::addWorkbook(bool omitTemplate, bool templateIsType,
                                   std::string_view templateText, WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Workbooks.Add"); s.failed()) return s;
  // Only the blank workbook is known: a template file or another type cannot be opened.
  if (!omitTemplate && !(templateIsType && templateText == std::to_string(kWorksheet))) {
    return refused("The template could not be opened.");
  }
  auto made = std::make_shared<Workbook>();
  made->name = "Book" + std::to_string(++booksMade_);
  auto first = std::make_shared<Sheet>();
  first->name = "Sheet1";
  made->sheets.push_back(first);
  made->active = first;
  books_.push_back(made);
  activeBook_ = made;
  book = made;
  return {};
}

// A null workbook gives a null sheet and success.
Status SpreadsheetApp::activeSheet(const WorkbookRef& book, SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("ActiveSheet"); s.failed()) return s;
  sheet = book ? book->active : nullptr;
  return {};
}

// book must not be null; it is dereferenced without a check.
Status SpreadsheetApp::sheetCount(const WorkbookRef& book, std::int32_t& count) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Count"); s.failed()) return s;
  count = static_cast<std::int32_t>(book->sheets.size());
  return {};
}

// Sheets are numbered from 1 in the book's order: with three sheets, 1..3 are accepted and 0 or 4
// are refused.
Status SpreadsheetApp::sheetByNumber(const WorkbookRef& book, std::int32_t number,
                                     SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Item"); s.failed()) return s;
  if (number < 1 || number > static_cast<std::int32_t>(book->sheets.size())) {
    return refused("Subscript out of range");
  }
  sheet = book->sheets[static_cast<std::size_t>(number - 1)];
  return {};
}

// Names compare case-insensitively, so "sheet2" finds Sheet2; the first match in the book's order
// wins.
Status SpreadsheetApp::sheetByName(const WorkbookRef& book, std::string_view name,
                                   SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Item"); s.failed()) return s;
  for (const SheetRef& each : book->sheets) {
    if (sameName(each->name, name)) {
      sheet = each;
      return {};
    }
  }
  return refused("Subscript out of range");
}

// Tries each number after the app-wide counter for this kind until no sheet of this book has that
// name. Example: with sheetsMade_ at 0 and a book holding Sheet1, it tries Sheet1, finds it taken,
// and returns Sheet2.
std::string SpreadsheetApp::freeSheetName(const Workbook& book, std::int32_t type) const {
  const bool chart = type == kChartSheet;
  int n = chart ? chartsMade_ : sheetsMade_;
  for (;;) {
    std::string name = (chart ? "Chart" : "Sheet") + std::to_string(++n);
    const bool taken = std::any_of(book.sheets.begin(), book.sheets.end(),
                                   [&](const SheetRef& s) { return sameName(s->name, name); });
    if (!taken) return name;
  }
}

// The place is before, else after, else the active sheet; with neither given, the new sheet goes
// before the active one. A place not in this book is refused, and the new sheet becomes active.
Status SpreadsheetApp::addSheet(const WorkbookRef& book, const SheetRef& before,
                                const SheetRef& after, std::int32_t type, SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Add"); s.failed()) return s;
  if (type != kWorksheet && type != kChartSheet) return {kErrInvalidArg, {}};
  if (before && after) return refused("Add method of Sheets class failed");
  auto& list = book->sheets;
  auto at = std::find(list.begin(), list.end(), before ? before : after ? after : book->active);
  if (at == list.end()) return refused("Add method of Sheets class failed");
  if (after) ++at;  // with no place the sheet goes before the active one
  auto made = std::make_shared<Sheet>();
  made->type = type;
  made->name = freeSheetName(*book, type);
  if (type == kChartSheet) {
    // Both prefixes are five characters long, so substr(5) is the number just chosen. The counter
    // keeps the highest number, so names keep rising; Sheet2 sets sheetsMade_ to 2.
    chartsMade_ = std::max(chartsMade_, std::stoi(made->name.substr(5)));
  } else {
    sheetsMade_ = std::max(sheetsMade_, std::stoi(made->name.substr(5)));
  }
  list.insert(at, made);
  book->active = made;
  sheet = made;
  return {};
}

// Finds the workbook holding the sheet among this app's books. It locks nothing, so callers must
// hold mutex_. A sheet whose book was handed over gives kErrFail.
Status SpreadsheetApp::bookOf(const SheetRef& sheet, Workbook*& book) {
  for (const WorkbookRef& b : books_) {
    if (std::find(b->sheets.begin(), b->sheets.end(), sheet) != b->sheets.end()) {
      book = b.get();
      return {};
    }
  }
  return {kErrFail, {}};
}

// Exactly one of before and after must be given. Moving a sheet next to itself succeeds and
// changes nothing. The sheet is taken out of the list before the place is looked up, so the place
// is found among the other sheets.
Status SpreadsheetApp::moveSheet(const SheetRef& sheet, const SheetRef& before,
                                 const SheetRef& after) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(sheet->type == kChartSheet ? "Chart.Move" : "Worksheet.Move"); s.failed()) {
    return s;
  }
  // Moving with no place would make a workbook of its own, which the export never asks for.
  if (!before == !after) return refused("Move method of Worksheet class failed");
  Workbook* book = nullptr;
  if (Status s = bookOf(sheet, book); s.failed()) return s;
  auto& list = book->sheets;
  const SheetRef place = before ? before : after;
  if (place == sheet) return {};
  list.erase(std::find(list.begin(), list.end(), sheet));
  auto at = std::find(list.begin(), list.end(), place);
  if (at == list.end()) return refused("Move method of Worksheet class failed");
  if (after) ++at;
  list.insert(at, sheet);
  return {};
}

Status SpreadsheetApp::renameSheet(const SheetRef& sheet, std::string_view name) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(sheet->type == kChartSheet ? "Chart.Name" : "Worksheet.Name"); s.failed()) {
    return s;
  }
  Workbook* book = nullptr;
  if (Status s = bookOf(sheet, book); s.failed()) return s;
  const bool badChar = name.find_first_of(":\\/?*[]") != std::string_view::npos;
  const bool quoted = !name.empty() && (name.front() == '\'' || name.back() == '\'');
  const bool taken = std::any_of(book->sheets.begin(), book->sheets.end(), [&](const SheetRef& s) {
    return s != sheet && sameName(s->name, name);
  });
  if (name.empty() || characters(name) > 31 || badChar || quoted || taken) {
    return refused("You typed an invalid name for a sheet or chart.");
  }
  sheet->name = std::string(name);
  return {};
}

// A chart sheet gives kErrNoInterface, and queryChart does the opposite, so a caller can tell the
// two kinds apart.
Status SpreadsheetApp::queryWorksheet(const SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("QueryInterface(_Worksheet)"); s.failed()) return s;
  return sheet->type == kWorksheet ? Status{} : Status{kErrNoInterface, {}};
}

Status SpreadsheetApp::queryChart(const SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("QueryInterface(_Chart)"); s.failed()) return s;
  return sheet->type == kChartSheet ? Status{} : Status{kErrNoInterface, {}};
}

Status SpreadsheetApp::pageSetup(const SheetRef&) {
  std::lock_guard lock(mutex_);
  return gate("PageSetup");
}

Status SpreadsheetApp::cells(const SheetRef&) {
  std::lock_guard lock(mutex_);
  return gate("Cells");
}

// Reports the block last set by goTo or select.
Status SpreadsheetApp::selection(const SheetRef& sheet, CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Selection"); s.failed()) return s;
  block = sheet->selection;
  return {};
}

// The vector of pointers is copied under the lock; the workbooks themselves are shared, not
// copied.
std::vector<WorkbookRef> SpreadsheetApp::workbooks() const {
  std::lock_guard lock(mutex_);
  return books_;
}

std::vector<std::string> SpreadsheetApp::sheetNames(const WorkbookRef& book) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const SheetRef& s : book->sheets) names.push_back(s->name);
  return names;
}

// Copies every sheet, cells included, each CellStore on its own arena, so the copy stays unchanged
// as the app goes on. The active pointer moves onto the copied sheet and stays null when the
// book's active sheet is not in its list.
Workbook SpreadsheetApp::snapshot(const WorkbookRef& book) const {
  std::lock_guard lock(mutex_);
  Workbook copy{book->name, {}, nullptr};
  for (const SheetRef& s : book->sheets) {
    copy.sheets.push_back(std::make_shared<Sheet>(*s));
    if (s == book->active) copy.active = copy.sheets.back();
  }
  return copy;
}

// After this the app no longer holds the book, so bookOf no longer finds its sheets. The last
// remaining book, if any, becomes active.
void SpreadsheetApp::handOver(const WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  std::erase(books_, book);
  if (activeBook_ == book) activeBook_ = books_.empty() ? nullptr : books_.back();
}

bool SpreadsheetApp::visible() const {
  std::lock_guard lock(mutex_);
  return flags_.at("Visible");
}

bool SpreadsheetApp::userControl() const {
  std::lock_guard lock(mutex_);
  return flags_.at("UserControl");
}

std::int32_t SpreadsheetApp::windowState() const {
  std::lock_guard lock(mutex_);
  return windowState_;
}

}  // namespace sheet

// ---- Ranges and cells ----

namespace sheet {
namespace {

// Reads digits; false when there are none or the number is out of [1, limit].
bool readNumber(std::string_view& s, std::int32_t limit, std::int32_t& value) {
  // The loop stops once the value passes limit, so n stays below limit * 10 + 10 and cannot
  // overflow; any leftover digits make the read fail. Leading zeros are read as part of the
  // number: "007" gives 7, while "0" fails. s is moved past the digits only on success.
  std::size_t i = 0;
  std::int64_t n = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n <= limit) {
    n = n * 10 + (s[i] - '0');
    ++i;
  }
  if (i == 0 || n < 1 || n > limit) return false;
  value = static_cast<std::int32_t>(n);
  s.remove_prefix(i);
  return true;
}

// Letters are read as bijective base 26, case-insensitively: A is 1, Z 26, AA 27, AB 28. As in
// readNumber, reading stops once the value is past kMaxColumn and then fails.
bool readLetters(std::string_view& s, std::int32_t& column) {
  std::size_t i = 0;
  std::int64_t n = 0;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])) && n <= kMaxColumn) {
    n = n * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
    ++i;
  }
  if (i == 0 || n > kMaxColumn) return false;
  column = static_cast<std::int32_t>(n);
  s.remove_prefix(i);
  return true;
}

void skipDollar(std::string_view& s) {
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
}

// One part of an A1 address: a cell, a row or a column. Unset parts stay 0.
bool readA1Part(std::string_view& s, std::int32_t& row, std::int32_t& column) {
  // A $ may come before the letters and before the digits: "$B$7" gives column 2, row 7, "B" only
  // column 2, and "7" only row 7. A part with neither fails.
  row = column = 0;
  skipDollar(s);
  const bool letters = !s.empty() && std::isalpha(static_cast<unsigned char>(s.front()));
  if (letters && !readLetters(s, column)) return false;
  skipDollar(s);
  if (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
    if (!readNumber(s, kMaxRow, row)) return false;
  }
  return row != 0 || column != 0;
}

// One part of an R1C1 address.
bool readR1C1Part(std::string_view& s, std::int32_t& row, std::int32_t& column) {
  // R and C may each be missing or in lower case, as in "R2C3", "r2" or "C3". Any other letter is
  // left in s, where parseAddress rejects it.
  row = column = 0;
  if (!s.empty() && (s.front() == 'R' || s.front() == 'r')) {
    s.remove_prefix(1);
    if (!readNumber(s, kMaxRow, row)) return false;
  }
  if (!s.empty() && (s.front() == 'C' || s.front() == 'c')) {
    s.remove_prefix(1);
    if (!readNumber(s, kMaxColumn, column)) return false;
  }
  return row != 0 || column != 0;
}

// A whole address of two parts or one; a part that names only rows spans every column, one
// that names only columns every row.
template <typename ReadPart>
bool parseAddress(std::string_view s, ReadPart readPart, CellBlock& block) {
  // Both parts must name the same kinds: "B:D" is columns 2..4 over every row, while "A1:3" fails.
  // A reversed pair such as "C5:A1" is put in order by min and max.
  std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!readPart(s, r1, c1)) return false;
  r2 = r1;
  c2 = c1;
  if (!s.empty()) {
    if (s.front() != ':') return false;
    s.remove_prefix(1);
    if (!readPart(s, r2, c2) || !s.empty()) return false;
    if ((r1 == 0) != (r2 == 0) || (c1 == 0) != (c2 == 0)) return false;
  }
  if (r1 == 0) r1 = 1, r2 = kMaxRow;
  if (c1 == 0) c1 = 1, c2 = kMaxColumn;
  block = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

// The characters a value shows in its number format, for fitting its column.
std::size_t shownLength(const CellValue& value, const std::string& f) {
  // Text counts its characters and an empty cell counts 0; a number's length comes from the format
  // below.
  switch (value.kind) {
    case CellValue::Kind::Empty:
      return 0;
    case CellValue::Kind::Text:
      return characters(value.text);
    case CellValue::Kind::Number:
      break;
  }
  // A format counts as a date when it holds d or y. Example: "d mmmm yyyy" is 11 characters plus
  // 5, so 16.
  if (f.find_first_of("dy") != std::string::npos) {
    // A date shows as wide as its pattern, a month name as 9.
    return characters(f) + (f.find("mmmm") != std::string::npos ? 5 : 0);
  }
  // A whole number in General is its digits and sign, as %.10g writes it below 1e9: the usual
  // number of a list (a serial day, a count) is counted without the general conversion.
  if (f == "General" && value.number == std::trunc(value.number) && std::abs(value.number) < 1e9) {
    char digits[16];
    const auto whole = static_cast<std::int64_t>(value.number);
    const std::size_t n =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    return n + (whole == 0 && std::signbit(value.number) ? 1 : 0);  // -0 shows its sign
  }
  // decimals is the run of zeros after the point, or -1 when there is no point. Example:
  // "#,##0.00" gives 2, and "0.00%" stops at % and also gives 2.
  const std::size_t point = f.find('.');
  const int decimals =
      point == std::string::npos
          ? -1
          : static_cast<int>(f.find_first_not_of('0', point + 1) == std::string::npos
                                 ? f.size() - point - 1
                                 : f.find_first_not_of('0', point + 1) - point - 1);
  // As printf's %.10g and %.*f would write it; only the length counts, and a number counts as
  // at most 63 characters however wide its fixed form (a form too wide for the buffer is).
  constexpr std::size_t kLongestShown = 63;
  char buf[400];
  // General with no point writes 10 significant digits; any other format writes fixed notation
  // with its decimals, 0 when it has no point.
  const std::to_chars_result written =
      decimals < 0 && f == "General"
          ? std::to_chars(buf, buf + sizeof buf, value.number, std::chars_format::general, 10)
          : std::to_chars(buf, buf + sizeof buf, value.number, std::chars_format::fixed,
                          std::max(decimals, 0));
  std::size_t n = written.ec == std::errc{}
                      ? std::min(static_cast<std::size_t>(written.ptr - buf), kLongestShown)
                      : kLongestShown;
  // A format with a comma adds one separator per three characters before the point. Example:
  // 1234567.891 in "#,##0.00" writes 1234567.89, 10 characters, and (10 - 1 - 2) / 3 adds 2,
  // giving 12.
  if (f.find(',') != std::string::npos) n += (n > 3 ? (n - 1 - std::max(decimals, 0)) / 3 : 0);
  return n;
}

}  // namespace

// Reads A1 addresses only. A null sheet is refused with the same message as a bad address.
Status SpreadsheetApp::range(const SheetRef& sheet, std::string_view address, CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Range"); s.failed()) return s;
  if (!sheet || !parseAddress(address, readA1Part, block)) {
    return refused("Method 'Range' of object '_Worksheet' failed");
  }
  return {};
}

// Rows outside 1..kMaxRow and columns outside 1..kMaxColumn are refused.
Status SpreadsheetApp::cellAddress(std::int32_t row, std::int32_t column, bool absolute,
                                   std::string& address) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Address"); s.failed()) return s;
  if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) {
    return refused("Application-defined or object-defined error");
  }
  // Made in place: every row of a list asks for two addresses.
  char text[32];
  char* end = text;
  if (absolute) *end++ = '$';
  char letters[8];
  std::size_t n = 0;
  // Letters come out least significant first and are then reversed. Example: column 28 gives B,
  // then (28 - 1) / 26 = 1 gives A, so AB; absolute with row 5 makes $AB$5.
  for (std::int32_t c = column; c > 0; c = (c - 1) / 26)
    letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) *end++ = letters[--n];
  if (absolute) *end++ = '$';
  end = std::to_chars(end, text + sizeof text, row).ptr;
  address.assign(text, end);
  return {};
}

// A sheet with no cells and no formats reports a default CellBlock.
Status SpreadsheetApp::usedRange(const SheetRef& sheet, CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("UsedRange"); s.failed()) return s;
  if (!sheet->used(block)) block = {};
  return {};
}

// Reads an R1C1 reference and makes the result the sheet's selection, which selection() then
// reports.
Status SpreadsheetApp::goTo(const SheetRef& sheet, std::string_view reference, CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("GoTo"); s.failed()) return s;
  if (!parseAddress(reference, readR1C1Part, block)) return refused("Reference is not valid.");
  sheet->selection = block;
  return {};
}

Status SpreadsheetApp::select(const SheetRef& sheet, const CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Select"); s.failed()) return s;
  sheet->selection = block;
  return {};
}

// Gates a member that has no other effect here, so a queued failure can still be raised on it.
Status SpreadsheetApp::reach(std::string_view member) {
  std::lock_guard lock(mutex_);
  return gate(member);
}

// Formats are kept in call order, which is the order lookAt and LookGrid apply them in.
Status SpreadsheetApp::modify(const SheetRef& sheet, const CellBlock& block,
                              std::string_view member, LookChange change) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(member); s.failed()) return s;
  // A block without rows or columns names no cell.
  if (!emptyBlock(block)) sheet->formats.push_back({block, std::move(change)});
  return {};
}

// Calls write once for each cell of the block, row by row and then column by column, making any
// missing rows and cells; write gets the cell with its row and column.
template <typename Write>
Status SpreadsheetApp::writeValues(const SheetRef& sheet, const CellBlock& block,
                                   const Write& write) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Value"); s.failed()) return s;
  // A row's cells lie side by side: each row of the block is one search, then a step a cell.
  // A block without columns makes no row (a row is never empty).
  if (block.lastColumn < block.firstColumn) return {};
  sheet->cells.eachRow(block.firstRow, block.lastRow, [&](CellStore::Row& row) {
    std::pmr::vector<CellStore::Entry>& cells = row.cells;
    // A new row is as wide as the block written to it, nearly always for good.
    if (cells.empty())
      cells.reserve(static_cast<std::size_t>(block.lastColumn - block.firstColumn + 1));
    auto it = columnPlace(cells, block.firstColumn);
    for (std::int32_t c = block.firstColumn; c <= block.lastColumn; ++c) {
      // insert returns the new cell's place, so the ++it below moves to the next column's place; a
      // cell already there is overwritten, not duplicated.
      if (it == cells.end() || it->first.second != c)
        it = cells.insert(it, CellStore::Entry{{row.row, c}, CellValue{}});
      write(it->second, row.row, c);
      ++it;
    }
  });
  return {};
}

// Every cell of the block gets a copy of the one value.
Status SpreadsheetApp::setValue(const SheetRef& sheet, const CellBlock& block,
                                const CellValue& value) {
  return writeValues(sheet, block,
                     [&](CellValue& cell, std::int32_t, std::int32_t) { cell = value; });
}

// Each row of the block gets the same values, placed by column offset; columns past the vector's
// end are set empty. Example: block columns 3..6 with two values sets columns 3 and 4 and empties
// 5 and 6.
Status SpreadsheetApp::setRow(const SheetRef& sheet, const CellBlock& block,
                              const std::vector<CellValue>& values) {
  return writeValues(sheet, block, [&](CellValue& cell, std::int32_t, std::int32_t c) {
    const auto i = static_cast<std::size_t>(c - block.firstColumn);
    cell = i < values.size() ? values[i] : CellValue{};
  });
}

Status SpreadsheetApp::setRow(const SheetRef& sheet, const CellBlock& block,
                              std::vector<CellValue>&& values) {
  return writeValues(sheet, block, [&](CellValue& cell, std::int32_t, std::int32_t c) {
    const auto i = static_cast<std::size_t>(c - block.firstColumn);
    cell = i < values.size() ? std::move(values[i]) : CellValue{};
  });
}

// rows[i][j] fills row firstRow + i, column firstColumn + j; cells past a short row, or in rows
// past the outer vector's end, are set empty.
Status SpreadsheetApp::setBlock(const SheetRef& sheet, const CellBlock& block,
                                const std::vector<std::vector<CellValue>>& rows) {
  return writeValues(sheet, block, [&](CellValue& cell, std::int32_t r, std::int32_t c) {
    const auto i = static_cast<std::size_t>(r - block.firstRow);
    const auto j = static_cast<std::size_t>(c - block.firstColumn);
    cell = i < rows.size() && j < rows[i].size() ? rows[i][j] : CellValue{};
  });
}

// Records the block as given, in call order.
Status SpreadsheetApp::merge(const SheetRef& sheet, const CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Merge"); s.failed()) return s;
  sheet->merged.push_back(block);
  return {};
}

// Only stored cells of the block count: rows and cells are walked in order and none is made. Each
// column's width becomes its longest shown length plus one, capped at kMaxColumnWidth, and a
// column with nothing shown keeps its width. Example: a longest text of 11 characters gives 12.
Status SpreadsheetApp::autoFitColumns(const SheetRef& sheet, const CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("AutoFit"); s.failed()) return s;
  if (block.lastColumn < block.firstColumn) return {};
  // The longest shown text of each column of the block, by its place from the first column:
  // every cell of the block is counted, so this is no lookup. A number shows by its format.
  std::vector<std::size_t> longest(
      static_cast<std::size_t>(block.lastColumn - block.firstColumn + 1));
  const std::vector<CellStore::Row>& rows = sheet->cells.rows();
  const LookGrid looks(*sheet, block);
  std::size_t band = 0;
  for (auto r = sheet->cells.firstRowFrom(block.firstRow);
       r != rows.end() && r->row <= block.lastRow; ++r) {
    while (r->row >= looks.bandEnd(band)) ++band;
    for (auto c = columnPlace(r->cells, block.firstColumn);
         c != r->cells.end() && c->first.second <= block.lastColumn; ++c) {
      std::size_t& n = longest[static_cast<std::size_t>(c->first.second - block.firstColumn)];
      n = std::max(n, shownLength(c->second, looks.look(band, c->first.second).numberFormat));
    }
  }
  for (std::size_t i = 0; i < longest.size(); ++i) {
    if (longest[i] > 0) {
      sheet->columnWidths[block.firstColumn + static_cast<std::int32_t>(i)] =
          std::min(static_cast<double>(longest[i]) + 1, kMaxColumnWidth);
    }
  }
  return {};
}

// Consumes a failure queued under AutoFit, the name autoFitColumns also gates on, so a queued
// failure hits whichever of the two runs first; no row height changes.
Status SpreadsheetApp::autoFitRows(const SheetRef&, const CellBlock&) {
  std::lock_guard lock(mutex_);
  return gate("AutoFit");  // rows keep their one standard height in the stand-in
}

}  // namespace sheet
