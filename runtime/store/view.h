// A view: the records of a primary file in a key order, optionally each joined to the matching
// records of a second file (an outer join: a primary record without a match still yields one
// row, with the second file's buffer cleared), limited by a range on the key and a filter.
//
// Rows are read into the files' own record buffers, where the filter sees them. Reading goes
// in chunks: each chunk is one short SQLite read, so a view never holds a file's read lock
// between two calls, whatever the window does in between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/expression.h"
#include "runtime/store/datafile.h"

namespace rt::store {

// Where a row of a view stands: its place in the order and its records' positions.
struct RowPosition {
  std::vector<OrderValue> order;  // the order columns' values
  Position primary = 0;
  Position secondary = 0;  // 0 when the primary record had no match
  bool operator==(const RowPosition&) const = default;
};

// Limits the view to rows whose key component (0-based) lies between low and high.
struct RangeLimit {
  int component = 0;
  OrderValue low;
  OrderValue high;
};

class View {
 public:
  explicit View(DataFile& primary);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Set-up, before open().
  void join(DataFile& secondary, int secondaryKey, std::vector<int> primaryFields);
  void setOrder(int key);  // -1: the order records were added in
  // Appends fields to the order: "+CUS:Team" (several separated by commas). kInvalidExpression
  // for a name neither file has.
  [[nodiscard]] ErrorCode appendOrder(std::string_view text);
  void setRange(std::vector<RangeLimit> limits) { range_ = std::move(limits); }
  // Compiles the filter; an empty text removes it. kInvalidExpression with the reason in
  // lastError() when it cannot be compiled (the view then has no filter).
  [[nodiscard]] ErrorCode setFilter(std::string_view text, const expr::Scope& scope);
  void setReadMemos(bool on) { readMemos_ = on; }

  [[nodiscard]] ErrorCode open();
  void close();
  bool isOpen() const { return open_; }

  // Positioning, then reading row by row into the buffers.
  void setStart();  // before the first row
  void setEnd();    // after the last row
  // Just after (next) or before (previous) the row at `pos`.
  void seek(const RowPosition& pos);
  // At the first row whose leading order values are at least `values` (for locators).
  void seekValues(std::vector<OrderValue> values);
  [[nodiscard]] ErrorCode next();
  [[nodiscard]] ErrorCode previous();
  // The row last read.
  const RowPosition& position() const { return current_; }
  // Reads the row at `pos` again into the buffers; kRecordNotFound when its primary record
  // is gone.
  [[nodiscard]] ErrorCode reget(const RowPosition& pos);

  const FileError& lastError() const { return error_; }

 private:
  struct Column {
    std::string sql;  // the expression ordered by
  };
  struct Row {
    RowPosition pos;
    std::vector<unsigned char> primary, secondary;
    std::vector<std::string> primaryMemos, secondaryMemos;
    sqlite3_int64 primaryVersion = 0, secondaryVersion = 0;
  };
  enum class Anchor { Start, End, Row, Values };

  std::string orderColumns() const;
  std::string selectSql(bool forward, Anchor from, std::size_t valueCount) const;
  ErrorCode fetch(bool forward);
  ErrorCode read(bool forward);
  void load(const Row& row);
  void pushDown();
  ErrorCode fail(ErrorCode code, int driverCode, std::string text);
  ErrorCode failSql(int rc);

  DataFile& primary_;
  DataFile* secondary_ = nullptr;
  int secondaryKey_ = -1;
  std::vector<int> joinFields_;
  int key_ = -1;
  std::vector<Column> appended_;
  std::vector<RangeLimit> range_;
  expr::Expression filter_;
  // Conditions the filter implies on the primary file's columns, given to SQLite so that it
  // reads only the rows that can pass (the filter still decides).
  std::vector<std::pair<std::string, OrderValue>> pushed_;
  bool readMemos_ = true;
  bool open_ = false;
  std::string schemaName_;  // the second file, attached to the primary's connection
  FileError error_;

  // Where the next read starts: a chunk of rows read ahead in one direction, and the anchor
  // it was read from.
  std::vector<Row> rows_;  // reused from chunk to chunk to spare allocations
  std::size_t rowCount_ = 0, rowNext_ = 0;
  bool haveChunk_ = false;
  bool chunkForward_ = true;
  bool chunkEnded_ = false;  // the chunk reached the end of the view in its direction
  std::size_t chunkSize_ = 32;
  RowPosition chunkLast_;  // the last row the chunk's read went through, filtered or not
  Anchor anchor_ = Anchor::Start;
  RowPosition anchorPos_;
  std::vector<OrderValue> anchorValues_;
  RowPosition current_;
};

}  // namespace rt::store
