// A view: the records of a primary file in a key order, optionally each joined to the matching
// records of a second file (an outer join: a primary record without a match still yields one
// row, with the second file's buffer cleared), limited by a range on the key and a filter.
//
// Rows are read into the files' own record buffers, where the filter sees them. Reading goes
// in chunks, each made of a few short SQLite reads, so a view never holds a file's read lock
// between two calls, whatever the window does in between. A view belongs to the thread whose
// DataFiles it reads, like those files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
  // -1: the order records were added in; each chunk then reads on through the file, the
  // filter's pushed conditions kept off the indexes.
  void setOrder(int key);
  // Appends fields to the order: "+CUS:Team" (several separated by commas). kInvalidExpression
  // for a name neither file has.
  [[nodiscard]] ErrorCode appendOrder(std::string_view text);
  void setRange(std::vector<RangeLimit> limits);
  // Compiles the filter; an empty text removes it. kInvalidExpression with the reason in
  // lastError() when it cannot be compiled (the view then has no filter).
  [[nodiscard]] ErrorCode setFilter(std::string_view text, const expr::Scope& scope);
  void setReadMemos(bool on) { readMemos_ = on; }
  // Reads only these fields and memos of the primary file (field numbers, memo indexes), or
  // of the joined file, besides those the filter names: what a list shows and carries.
  // Every other field of such a row comes back blank and every other memo empty. The row is
  // for showing, not for changing: its file takes it with version 0, so that a put() of it
  // answers kRecordChanged until reget() has read the whole record. Without these calls a
  // view reads whole records.
  void setFields(std::vector<int> fields, std::vector<int> memos = {});
  void setJoinedFields(std::vector<int> fields, std::vector<int> memos = {});
  // Whether each row read carries its order values in position() (the default). A reader that
  // reads on row after row and seldom asks where a row stands in the order (a list filling, a
  // report's record process) can do without them: rows are then read without their order
  // columns, and position().order of a row is empty but for the rows reading goes on from (a
  // chunk's last; a row sought or read before turning round has them looked up). Spares
  // SQLite the columns and the view a copy per row, joined and appended orders included.
  // Going on from a row read so that has been deleted since ends the read
  // (kRecordNotAvailable).
  void setRowOrderValues(bool on) {
    rowOrderValues_ = on;
    sqlCache_.clear();
  }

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
  // Reads every row from the first to the last, each into the buffers, and calls `each` while
  // it is there: a list filling. Reads in chunks as next() does, each of them into the
  // buffers at once, with no row kept aside. `each` must not write the buffers, nor anything
  // the view reads. Afterwards the buffers and the files' current records are as they were
  // before, position() is the last row read (as next() leaves it when setRowOrderValues is
  // off), and the view stands after its last row. kNoError, or why it could not read on.
  // With `textsInBuffers` false the rows' text fields are handed over only where textData()
  // points (the buffers keep them blank unless the view's own filter reads them): for a
  // reader that takes the texts from there and needs no whole record.
  [[nodiscard]] ErrorCode readToEnd(const std::function<void()>& each, bool textsInBuffers = true);
  // Where readToEnd leaves, for each row while `each` runs, the bytes text field `field` of
  // the primary file (of the joined file: `joined`) holds before the blanks that pad it: what
  // the file gave, cut to the field's size. Null for a field the view does not read as text.
  // Stays valid until the view's fields change or it opens again.
  const std::uint32_t* textLength(int field, bool joined = false) const;
  // Where readToEnd leaves, likewise, where those bytes are as SQLite holds the row: valid
  // while `each` runs.
  const char* const* textData(int field, bool joined = false) const;
  // The row last read; without its order values when the view reads none (setRowOrderValues).
  const RowPosition& position() const { return current_; }
  // Reads the row at `pos` again into the buffers; kRecordNotFound when its primary record
  // is gone.
  [[nodiscard]] ErrorCode reget(const RowPosition& pos);

  // What the view's files hold, as far as it can be told without reading them: two stamps
  // taken on a view that stayed open, if equal, mean that no record of either file was
  // written in between, through the file's own connection or any other (another thread's,
  // another program's). Taking one starts a read of each file for a moment.
  struct Stamp {
    std::uint64_t session = 0;           // the primary file's connection
    std::uint64_t opened = 0;            // this open of the view
    sqlite3_int64 changes = 0;           // rows written through that connection, to any file
    sqlite3_int64 versions[2] = {0, 0};  // commits of other connections: the file, the joined
    bool operator==(const Stamp&) const = default;
  };
  [[nodiscard]] ErrorCode stamp(Stamp* out);
  // The values the filter reads besides the rows' own fields and memos (bound names, fields of
  // other files' buffers), as they are now, in the order the filter names them. The rows a
  // filter lets through depend on these, on the files' records and on the clock's date.
  std::vector<expr::Value> filterInputs() const;

  const FileError& lastError() const { return error_; }

 private:
  struct Column {
    std::string sql;    // the expression ordered by
    bool text = false;  // a text field's folded form, which SQLite always gives as text
  };
  // How a row's order value is read: as text, by the type SQLite gives, or not at all when a
  // pushed condition fixes a number or date to the value every row holds.
  enum class OrderRead : char { Text, Typed, Fixed };
  // A row read ahead, decoded into records of its own (a chunk's slots are reused, and the
  // fields a partial read leaves out stay blank in them).
  struct Row {
    Row(const FileLayout& p, const FileLayout* s) : primary(p) {
      if (s) secondary.emplace(*s);
    }
    RowPosition pos;
    RecordBuffer primary;
    std::optional<RecordBuffer> secondary;
    sqlite3_int64 primaryVersion = 0, secondaryVersion = 0;
  };
  // What the filter reads of one file's buffer: its fields and memos.
  struct FilterReads {
    std::vector<int> fields, memos;
  };
  // Where reading starts when no chunk is at hand: an end, a row (anchorPos_), the row last
  // read (current_, so that reading a row costs no copy of its position) or typed values.
  enum class Anchor { Start, End, Row, Current, Values };

  // The fields and memos one file's rows are read with; 0 the primary, 1 the joined file.
  struct FieldChoice {
    bool partial = false;
    std::vector<int> fields, memos;
  };
  ColumnSet columnsFor(int which) const;
  // The columns and filter fields rows are read with, for the current fields and filter.
  void prepareReads();
  // Whether loading a row sets the file's memos: when read in part (those left out are empty)
  // or with memos; otherwise the buffer's memos stay as they were.
  bool memosKept(int which) const;
  FilterReads filterReadsOf(int which) const;
  static void copyForFilter(const FilterReads& reads, const RecordBuffer& from, RecordBuffer& to);
  std::vector<std::string> orderColumnList() const;
  void fixValues();  // fills fixed_ and orderReads_ from the order and the pushed conditions
  // The columns a read from a row compares with it: the order columns but those `skip`
  // marks, then the positions.
  std::vector<std::string> comparedColumns(const std::vector<char>& skip) const;
  // Whether the second file's position is part of the order: only when a row can meet
  // several of its records.
  bool secondaryOrdered() const;
  // " FROM" the primary file, joined to the second one when the view has it.
  std::string fromSql() const;
  // The order values of the row at `pos` (its order columns from column `first` of a row of
  // `stmt`; looked up by its positions, joined record included), into pos.order. The lookup
  // reads on the connection's current snapshot, so that a chunk's statement still stepping
  // sees its row as it read it. kRecordNotFound when the row is gone.
  void readOrderColumns(sqlite3_stmt* stmt, int first, RowPosition& pos) const;
  [[nodiscard]] ErrorCode lookUpOrderValues(RowPosition& pos);
  // The SQL of that lookup, made once until the order or the files change.
  const std::string& lookUpSql();
  // From a row, the read at `level` of comparedColumns (see fetch).
  std::string selectSql(bool forward, Anchor from, std::size_t valueCount,
                        const std::vector<char>& skip, std::size_t level) const;
  // selectSql, made once for each shape of read until the order, range, filter or columns
  // change (which clears sqlCache_).
  const std::string& cachedSql(bool forward, Anchor from, std::size_t valueCount,
                               const std::vector<char>& skip, std::size_t level);
  // Binds a read's values: the range, the pushed conditions (a link's folded value after its
  // own), the anchor's values up to `level`, `boundCount` typed values, then the limit, which
  // a read through a link's key has none of (linkSorted). The SQLite result code.
  int bindRead(sqlite3_stmt* st, const std::vector<OrderValue>& compared, std::size_t level,
               std::size_t boundCount, std::size_t limit) const;
  // From a row, the values a read compares (the order values but those a pushed condition
  // fixes and the row holds too, then the positions) and which order columns it leaves out.
  void anchorValues(const RowPosition& from, std::vector<OrderValue>& compared,
                    std::vector<char>& skip) const;
  ErrorCode fetch(bool forward);
  ErrorCode read(bool forward);
  void load(Row& row);
  void pushDown();
  // Pushes `own` = `other` when it is a link (Pushed::link); false when it is none.
  bool pushLink(const expr::Operand& own, const expr::Operand& other);
  // Sets Pushed::folded for the links, for the order and the conditions now set.
  void chooseFolded();
  // Whether a link is read through its key: SQLite then sorts what the key does not order
  // (the linked rows of one name by date) as it reads, and is given no LIMIT, with which it
  // would keep them in a b-tree it clears for every name, more work than the read of the few
  // rows a link finds. A chunk stops at its size by stepping no further.
  bool linkSorted() const;
  // Reads the links' values from their records into pushed_ (at the start of each read).
  void readLinks();
  // The SQL of a field of either file as the filter reads it, with its type; empty for any
  // other operand.
  std::string comparedColumn(const expr::Operand& operand, FieldType* type) const;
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
  struct Pushed {
    std::string column;
    OrderValue value;  // as bound
    int field;
    // A text field compared with a text field of another file's record: a link from that
    // record (the exercise whose participations a list shows). The value is read from it when
    // each read starts, as the filter would read it meanwhile. Null for a constant.
    const expr::Operand* link = nullptr;
    // A link's condition goes to the field's folded twin too, which the keys index, when a
    // key leads with the field and goes on in the view's order (chooseFolded): SQLite then
    // reads the linked rows through that key instead of the whole order.
    bool folded = false;
    OrderValue foldedValue{};  // as bound
  };
  std::vector<Pushed> pushed_;
  // Terms comparing two number or date fields of the view's files, as SQL conditions.
  std::vector<std::string> pushedComparisons_;
  // The pushed conditions are the whole filter, and SQLite finds a row meets them exactly
  // when the filter would pass it: the rows read need no evaluation.
  bool filterInSql_ = false;
  // The same but for the links' values, which decide it at each read (readLinks).
  bool sqlDecides_ = false;
  // Per key component: the value every row read holds in it, when a pushed condition fixes
  // it. Reading on from a row that holds it too compares only the other order columns,
  // which SQLite then takes as a bound of its index instead of testing every row.
  std::vector<std::optional<OrderValue>> fixed_;
  std::vector<OrderRead> orderReads_;  // per order column
  bool readMemos_ = true;
  bool rowOrderValues_ = true;
  FieldChoice chosen_[2];
  // What the filter names: fields by buffer and number, and every name (for memos), and each
  // name's operand as the filter holds it.
  std::vector<std::pair<const void*, int>> filterFields_;
  std::vector<std::string> filterNames_;
  std::vector<const expr::Operand*> filterOperands_;
  struct CachedSql {
    bool forward;
    Anchor from;
    std::size_t valueCount;
    std::vector<char> skip;
    std::size_t level;
    OwnerId owner;  // the handle's owner the text shows the records of
    std::string sql;
  };
  std::vector<CachedSql> sqlCache_;  // a handful: the levels of the order, both directions
  ColumnSet read_[2];                // settled by open()
  RowDecoder decode_[2];             // likewise, for read_
  // readToEnd's row: the bytes of each text field read before its padding (textLength()).
  std::vector<std::uint32_t> textLengths_[2];
  std::vector<const char*> textData_[2];  // likewise (textData())
  FilterReads filterReads_[2];            // likewise
  bool open_ = false;
  std::uint64_t opened_ = 0;  // this open's number among the process's views', 0 while closed
  std::string schemaName_;    // the second file, attached to the primary's connection
  // The attached file as counted open by this process (on_disk.h enterFile); zero when none.
  std::pair<dev_t, ino_t> attachedFile_{};
  void leaveAttached();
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
