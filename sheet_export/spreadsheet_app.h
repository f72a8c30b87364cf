// The spreadsheet application that the export drives. No real spreadsheet program can be
// automated on this platform, so this stand-in answers the automation calls the export makes,
// with the arguments, results and failures such an application gives: a process-wide running
// instance to attach to, its workbooks, their sheets, each sheet's selection, the application's
// properties (visibility, user control, window state, screen updating, alerts) and its
// international settings.
//
// Contract: every member may be called from any thread; one mutex per instance guards all of
// its state, workbooks and sheets included, so two windows exporting at once through their own
// automation objects see a consistent application. Handles (WorkbookRef, SheetRef) are shared
// references in the manner of interface references: holding one keeps the object alive, and
// the object is only read or changed through the instance that made it.
//
// A call can be made to fail once, by its member name ("Workbooks.Add", "Sheets.Add", ...),
// with failOnce(): that is how tests reach the failure paths of the automation object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet_export/shared_text.h"

namespace sheet {

// A COM-style result: negative is a failure.
using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kErrFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kErrNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kErrInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kErrClassNotRegistered = static_cast<HResult>(0x80040154u);
// What the application answers to a call it refuses (a bad sheet name, a missing item).
inline constexpr HResult kErrRefused = static_cast<HResult>(0x800A03ECu);

// A call's outcome: its result and, for a refusal, the application's description of it.
struct Status {
  HResult hr = kOk;
  std::string description;
  bool failed() const { return hr < 0; }
};

inline constexpr std::int32_t kWorksheet = -4167;
inline constexpr std::int32_t kChartSheet = -4109;
inline constexpr std::int32_t kWindowMinimized = -4140;
inline constexpr std::int32_t kWindowNormal = -4143;

// The bounds of a block of cells, 1-based and inclusive.
struct CellBlock {
  std::int32_t firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
  bool operator==(const CellBlock&) const = default;
};

inline constexpr std::int32_t kMaxRow = 1048576;
inline constexpr std::int32_t kMaxColumn = 16384;
inline constexpr std::int32_t kLineNone = -4142;
inline constexpr std::int32_t kUnderlineNone = -4142;

// A cell's value: the application keeps a text as a text, always (it never reads one as a
// formula), and numbers as doubles.
struct CellValue {
  enum class Kind { Empty, Number, Text } kind = Kind::Empty;
  double number = 0;
  std::string text;
  bool operator==(const CellValue&) const = default;
};

struct Border {
  std::int32_t lineStyle = kLineNone;
  std::int32_t weight = 2;
  std::int32_t color = 0;  // RGB
  bool operator==(const Border&) const = default;
};

// The texts of a new cell's look, each made once: a new cell copies three pointers.
struct CellLookTexts {
  SharedText numberFormat{"General"};
  SharedText fontName{"Calibri"};
  SharedText fontSize{"11"};
};
inline const CellLookTexts& newCellTexts() {
  static const CellLookTexts texts;
  return texts;
}

// A cell's look is shared texts and small numbers, so that a look is small and quick to
// compare.
struct CellFont {
  SharedText name = newCellTexts().fontName;
  SharedText size = newCellTexts().fontSize;
  std::int32_t color = 0;  // RGB
  std::int32_t underline = kUnderlineNone;
  bool bold = false, italic = false;
  bool superscript = false, subscript = false;
};

// Everything about a cell but its value.
struct CellLook {
  SharedText numberFormat = newCellTexts().numberFormat;
  CellFont font;
  std::int32_t fill = -1;      // RGB, -1 no fill
  std::int32_t fillIndex = 0;  // a palette index, when the fill was given as one
  Border left, top, bottom, right;
  std::int32_t horizontalAlignment = 1;    // general
  std::int32_t verticalAlignment = -4107;  // bottom
  bool wrap = false;
};

// A cell as a reader sees it (Sheet::cellAt): its value and its look.
struct Cell : CellLook {
  CellValue value;
};

// A property written to a block of cells. The sheet keeps it so, in the order written, rather
// than in each cell: an export writes a few properties over blocks of hundreds of thousands
// of cells. `change` sets the property in a look; it may tell the cells of the block apart only
// by whether they stand on the block's first or last row or column (borders do), so that cells
// alike in that get the same look from it.
using LookChange = std::function<void(CellLook&, std::int32_t row, std::int32_t column)>;
struct Format {
  CellBlock block;
  LookChange change;
};

// A sheet's values by (row, column), row by row and each row's cells side by side, so that a
// pass over a block of a hundred thousand rows reads memory in order. Read and written as an
// ordered map of (row, column) to value: iteration goes row by row, each row by column. A cell
// holds its value only; looks are the sheet's formats.
//
// The rows' cells are taken from an arena of the store's own, one row's after the other's, and
// given back all at once with the store: a sheet's cells only grow, and a row is nearly always
// made as wide as it stays. A copy has an arena of its own.
class CellStore {
 public:
  using Key = std::pair<std::int32_t, std::int32_t>;
  using Entry = std::pair<Key, CellValue>;
  struct Row {
    std::int32_t row = 0;
    std::pmr::vector<Entry> cells;  // by column; never empty
  };

  CellStore();
  CellStore(const CellStore& other);
  CellStore(CellStore&& other);  // the other is left empty, with an arena of its own
  CellStore& operator=(CellStore other) noexcept;
  ~CellStore() = default;
  void swap(CellStore& other) noexcept;

  template <typename RowsT, typename EntryT>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = EntryT*;
    using reference = EntryT&;
    Iterator() = default;
    Iterator(RowsT* rows, std::size_t row, std::size_t cell)
        : rows_(rows), row_(row), cell_(cell) {}
    reference operator*() const { return (*rows_)[row_].cells[cell_]; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      if (++cell_ == (*rows_)[row_].cells.size()) {
        ++row_;
        cell_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& o) const { return row_ == o.row_ && cell_ == o.cell_; }

   private:
    RowsT* rows_ = nullptr;
    std::size_t row_ = 0, cell_ = 0;
  };
  using iterator = Iterator<std::vector<Row>, Entry>;
  using const_iterator = Iterator<const std::vector<Row>, const Entry>;

  iterator begin() {
    columnsKnown_ = false;
    return {&rows_, 0, 0};
  }
  iterator end() { return {&rows_, rows_.size(), 0}; }
  const_iterator begin() const { return {&rows_, 0, 0}; }
  const_iterator end() const { return {&rows_, rows_.size(), 0}; }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const;

  // The value at `at`, made empty when there is none.
  CellValue& operator[](const Key& at);
  iterator find(const Key& at);
  const_iterator find(const Key& at) const;
  // The rows in order, and the one with that number (null: none).
  const std::vector<Row>& rows() const { return rows_; }
  Row* row(std::int32_t number);
  // The row with that number, made when there is none.
  Row& makeRow(std::int32_t number);
  // The first row numbered `number` or more.
  std::vector<Row>::const_iterator firstRowFrom(std::int32_t number) const;
  // The rows from `first` to `last`, each made when there is none, in order; `each` gets
  // every row once.
  void eachRow(std::int32_t first, std::int32_t last, const std::function<void(Row&)>& each);
  // The first and last column any row has a cell in; false when there is no cell. Kept from
  // one call to the next until the store is changed (or handed out for changing).
  bool columns(std::int32_t& first, std::int32_t& last) const;

 private:
  Row newRow(std::int32_t number);

  // Declared before the rows, so that it outlives them.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  std::vector<Row> rows_;  // by row number
  mutable bool columnsKnown_ = false;
  mutable std::int32_t firstColumn_ = 0, lastColumn_ = 0;
};

// The widest column a spreadsheet holds, in characters.
inline constexpr double kMaxColumnWidth = 255;

struct Sheet {
  std::string name;
  std::int32_t type = kWorksheet;
  CellBlock selection;
  CellStore cells;
  std::vector<Format> formats;                  // in the order written
  std::map<std::int32_t, double> columnWidths;  // characters, by column; 8.43 where absent
  std::vector<CellBlock> merged;

  // A cell's look: its formats applied in order to a new cell's look. And with its value.
  CellLook lookAt(std::int32_t row, std::int32_t column) const;
  Cell cellAt(std::int32_t row, std::int32_t column) const;
  // The block from the first to the last cell that holds a value or a format; false when no
  // cell does.
  bool used(CellBlock& block) const;
};

// The looks of a block's cells, worked out once for each part of the block that every format
// treats alike: rows and columns are cut where a format's block starts or ends and after its
// first and before its last row and column. For readers of many cells (the file's writer,
// AutoFit). Made from the sheet as it stands; immutable.
class LookGrid {
 public:
  LookGrid(const Sheet& sheet, const CellBlock& over);
  const CellBlock& block() const { return over_; }
  // The part of the rows that `row` (inside the block) belongs to, and the look of a column in
  // it. Parts are numbered from 0 down the block.
  std::size_t band(std::int32_t row) const;
  // The first row of the next part (one past the block's last row for the last part).
  std::int32_t bandEnd(std::size_t band) const { return rowCuts_[band + 1]; }
  const CellLook& look(std::size_t band, std::int32_t column) const {
    return looks_[band * columnParts_ +
                  columnPart_[static_cast<std::size_t>(column - over_.firstColumn)]];
  }
  const CellLook& lookAt(std::int32_t row, std::int32_t column) const {
    return look(band(row), column);
  }
  // Whether any cell of the part looks other than a new cell, so that an empty one is kept.
  bool anyFormatted(std::size_t band) const { return formattedBand_[band] != 0; }
  bool formatted(std::size_t band, std::int32_t column) const {
    return formatted_[band * columnParts_ +
                      columnPart_[static_cast<std::size_t>(column - over_.firstColumn)]] != 0;
  }

 private:
  CellBlock over_;
  std::vector<std::int32_t> rowCuts_;      // the parts' first rows, then one past the last
  std::vector<std::uint32_t> columnPart_;  // per column of the block
  std::size_t columnParts_ = 0;
  std::vector<CellLook> looks_;      // per part of the rows, per part of the columns
  std::vector<char> formatted_;      // likewise: the look differs from a new cell's
  std::vector<char> formattedBand_;  // per part of the rows: any of its looks does
};

// Whether two looks are alike in every field.
bool sameLook(const CellLook& a, const CellLook& b);
using SheetRef = std::shared_ptr<Sheet>;

struct Workbook {
  std::string name;
  std::vector<SheetRef> sheets;  // in tab order
  SheetRef active;
};
using WorkbookRef = std::shared_ptr<Workbook>;

// A value the application answers with (International).
struct AppValue {
  enum class Kind { Number, Date, Boolean, Text, Integer } kind = Kind::Text;
  double number = 0;  // Number, Date (a serial day), Boolean (1 or 0), Integer
  std::string text;
};

class SpreadsheetApp {
 public:
  // GetActiveObject and CoCreateInstance: the running instance unless forceNew, or a new one
  // (isNew set), which becomes the running one when none runs. Fails with
  // kErrClassNotRegistered while the application is not installed.
  static Status getServer(bool forceNew, std::shared_ptr<SpreadsheetApp>& app, bool& isNew);
  // Tests: whether the application can be started, and an end to every instance.
  static void setInstalled(bool installed);
  static void resetAll();
  // Every instance started since the last resetAll(), oldest first.
  static std::vector<std::shared_ptr<SpreadsheetApp>> instances();

  // The next call of that member name fails with hr (and description).
  void failOnce(std::string member, HResult hr, std::string description = {});

  // Interface query for _Application.
  Status queryApplication();

  // Application properties.
  Status getBool(std::string_view property, bool& value);
  Status setBool(std::string_view property, bool value);
  Status getWindowState(std::int32_t& state);
  Status setWindowState(std::int32_t state);
  Status international(std::int32_t index, AppValue& value);
  // The platform's locale answer for the user's default locale (GetLocaleInfoA).
  Status localeInfo(std::int32_t item, std::string& value);

  // Workbooks: the collection itself, its count and active workbook.
  Status workbooksCollection();
  Status workbookCount(std::int32_t& count);
  Status activeWorkbook(WorkbookRef& book);
  // Workbooks.Add: with no template (omitted), a template type number, or a template file.
  Status addWorkbook(bool omitTemplate, bool templateIsType, std::string_view templateText,
                     WorkbookRef& book);

  // Sheets of a workbook: the collection itself, its active sheet, count and items.
  Status sheetsCollection(const WorkbookRef& book);
  Status activeSheet(const WorkbookRef& book, SheetRef& sheet);
  Status sheetCount(const WorkbookRef& book, std::int32_t& count);
  // Sheets.Item by number (1-based) or by name.
  Status sheetByNumber(const WorkbookRef& book, std::int32_t number, SheetRef& sheet);
  Status sheetByName(const WorkbookRef& book, std::string_view name, SheetRef& sheet);
  // Sheets.Add(Before, After, Count omitted, Type); a null place is omitted. The new sheet
  // becomes the active one.
  Status addSheet(const WorkbookRef& book, const SheetRef& before, const SheetRef& after,
                  std::int32_t type, SheetRef& sheet);
  // Worksheet.Move and Chart.Move.
  Status moveSheet(const SheetRef& sheet, const SheetRef& before, const SheetRef& after);
  // Worksheet.Name and Chart.Name: a name the application refuses leaves the old one.
  Status renameSheet(const SheetRef& sheet, std::string_view name);
  // Interface queries of a sheet: _Worksheet or _Chart, E_NOINTERFACE for the other kind.
  Status queryWorksheet(const SheetRef& sheet);
  Status queryChart(const SheetRef& sheet);
  // PageSetup and Cells of a sheet (no objects of their own in the stand-in).
  Status pageSetup(const SheetRef& sheet);
  Status cells(const SheetRef& sheet);
  // The selection of a sheet.
  Status selection(const SheetRef& sheet, CellBlock& block);

  // Ranges of a worksheet. The address is in A1 form ($B$3, B3:D9, 3:5, B:D) or R1C1 form
  // (R3C2:R9C4, R3, C2:C4).
  Status range(const SheetRef& sheet, std::string_view address, CellBlock& block);
  // A cell's A1 address (Cells.Item(row, column).Address).
  Status cellAddress(std::int32_t row, std::int32_t column, bool absolute, std::string& address);
  // The block from the first to the last cell that holds a value or a format; A1 when none.
  Status usedRange(const SheetRef& sheet, CellBlock& block);
  // Goto (an R1C1 reference) and Select: the block becomes the sheet's selection.
  Status goTo(const SheetRef& sheet, std::string_view reference, CellBlock& block);
  Status select(const SheetRef& sheet, const CellBlock& block);
  // A member reached on the way to a property (Borders, Interior, Font, Columns, Rows).
  Status reach(std::string_view member);
  // A property written to every cell of the block, by the member's name (Format).
  Status modify(const SheetRef& sheet, const CellBlock& block, std::string_view member,
                LookChange change);
  // Value of a block: one value for every cell, or one row of values from its first cell on.
  Status setValue(const SheetRef& sheet, const CellBlock& block, const CellValue& value);
  Status setRow(const SheetRef& sheet, const CellBlock& block,
                const std::vector<CellValue>& values);
  // The same, the values moved into the cells: for a caller that drops them afterwards.
  Status setRow(const SheetRef& sheet, const CellBlock& block, std::vector<CellValue>&& values);
  Status setBlock(const SheetRef& sheet, const CellBlock& block,
                  const std::vector<std::vector<CellValue>>& rows);
  Status merge(const SheetRef& sheet, const CellBlock& block);
  // Columns.AutoFit: each column of the block as wide as the longest text it shows, at most
  // kMaxColumnWidth.
  Status autoFitColumns(const SheetRef& sheet, const CellBlock& block);
  Status autoFitRows(const SheetRef& sheet, const CellBlock& block);

  // Reading back what the export made (tests, the scenario runner).
  std::vector<WorkbookRef> workbooks() const;
  std::vector<std::string> sheetNames(const WorkbookRef& book) const;
  // A copy of the workbook with sheets of its own, taken under the mutex, to be read (written
  // to a file) while exports go on.
  Workbook snapshot(const WorkbookRef& book) const;
  // The workbook leaves the application: an export has saved it and handed it to the
  // desktop's spreadsheet program, so nothing reaches it through the application any more
  // and it lives only as long as its holders. No copy is needed to read it after this.
  void handOver(const WorkbookRef& book);
  bool visible() const;
  bool userControl() const;
  std::int32_t windowState() const;

 private:
  Status gate(std::string_view member);                   // requires mutex_
  Status bookOf(const SheetRef& sheet, Workbook*& book);  // requires mutex_
  // Values written to every cell of the block, each made when there is none:
  // write(value, row, column) for each.
  template <typename Write>
  Status writeValues(const SheetRef& sheet, const CellBlock& block, const Write& write);
  std::string freeSheetName(const Workbook& book, std::int32_t type) const;  // requires mutex_

  mutable std::mutex mutex_;  // guards everything below, the workbooks and sheets included
  std::map<std::string, Status, std::less<>> failures_;
  std::vector<WorkbookRef> books_;
  WorkbookRef activeBook_;
  std::map<std::string, bool, std::less<>> flags_ = {{"Visible", false},
                                                     {"UserControl", false},
                                                     {"ScreenUpdating", true},
                                                     {"DisplayAlerts", true}};
  std::int32_t windowState_ = kWindowNormal;
  int booksMade_ = 0;
  int sheetsMade_ = 0;
  int chartsMade_ = 0;
};

}  // namespace sheet
