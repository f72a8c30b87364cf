#include "runtime/store/view.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/store/on_disk.h"
#include "runtime/text.h"

namespace rt::store {

namespace {

std::atomic<unsigned> attachCounter{0};
std::atomic<std::uint64_t> viewsOpened{0};

constexpr std::size_t kFirstChunk = 32;
// A chunk's rows are decoded and then loaded one by one; 256 of them (about 200 KB for the
// training records) are still in the processor's cache when they are loaded. Larger chunks
// spare a few SQLite reads but wait on memory for every row (measured in bench/README.md).
constexpr std::size_t kLargestChunk = 256;
// Read straight through (readToEnd), rows go to the buffers as they are stepped: no chunk is
// kept, and a larger one spares reads from a row without holding the files for long.
constexpr std::size_t kLargestStraightChunk = 2048;

// A text order value into a value already held, keeping its storage: rows of a chunk are read
// into reused slots, so reading one allocates nothing once the chunk has been through.
void readOrderText(sqlite3_stmt* stmt, int col, OrderValue& into) {
  const std::string_view t = columnText(stmt, col).view();
  if (auto* s = std::get_if<std::string>(&into))
    s->assign(t);
  else
    into = std::string(t);
}

// columnOrderValue into a value already held, likewise.
void readOrderValue(sqlite3_stmt* stmt, int col, OrderValue& into) {
  if (sqlite3_column_type(stmt, col) == SQLITE_INTEGER)
    into = sqlite3_column_int64(stmt, col);
  else
    readOrderText(stmt, col, into);
}

// A scope that notes every name an expression looks up, the field it found and the operand
// (which lives as long as the expression that takes it).
class NotingScope : public expr::Scope {
 public:
  NotingScope(const expr::Scope& inner, std::vector<std::pair<const void*, int>>* fields,
              std::vector<std::string>* names, std::vector<const expr::Operand*>* operands)
      : inner_(inner), fields_(fields), names_(names), operands_(operands) {}
  std::unique_ptr<expr::Operand> find(std::string_view name) const override {
    auto operand = inner_.find(name);
    names_->emplace_back(name);
    operands_->push_back(operand.get());
    const void* record = nullptr;
    int field = 0;
    if (operand && operand->source(&record, &field)) fields_->emplace_back(record, field);
    return operand;
  }

 private:
  const expr::Scope& inner_;
  std::vector<std::pair<const void*, int>>* fields_;
  std::vector<std::string>* names_;
  std::vector<const expr::Operand*>* operands_;
};

}  // namespace

View::View(DataFile& primary) : primary_(primary) {}

View::~View() { close(); }

ErrorCode View::fail(ErrorCode code, int driverCode, std::string text) {
  return error_.set(code, driverCode, std::move(text));
}

ErrorCode View::failSql(int rc) {
  // Damage met while reading marks the file, so that nothing more is written to it.
  if ((rc & 0xFF) == SQLITE_CORRUPT) primary_.fail(rc);
  return fail(
      (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? kAccessDenied : kFileSystemError,
      rc, failureText(primary_.connection(), rc));
}

void View::join(DataFile& secondary, int secondaryKey, std::vector<int> primaryFields) {
  sqlCache_.clear();
  secondary_ = &secondary;
  secondaryKey_ = secondaryKey;
  joinFields_ = std::move(primaryFields);
  // A filter set before may compare with the joined file's fields.
  if (!filter_.empty()) pushDown();
}

void View::setOrder(int key) {
  // A list sets its order again at every fill: the same order keeps the SQL made for it.
  if (key == key_ && appended_.empty()) return;
  sqlCache_.clear();
  key_ = key;
  appended_.clear();
  chooseFolded();
}

void View::setRange(std::vector<RangeLimit> limits) {
  // The limits' values are bound: only other components change the SQL.
  const bool same = std::equal(
      limits.begin(), limits.end(), range_.begin(), range_.end(),
      [](const RangeLimit& a, const RangeLimit& b) { return a.component == b.component; });
  if (!same) sqlCache_.clear();
  range_ = std::move(limits);
}

ErrorCode View::appendOrder(std::string_view text) {
  sqlCache_.clear();
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    item = clip(item);
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    if (item.empty()) continue;
    std::string column;
    bool text = false;
    if (const int f = primary_.layout().fieldNumber(item); f > 0) {
      text = primary_.layout().field(f).type == FieldType::String;
      const Schema& s = primary_.schema();
      column = s.hasFoldColumn(f) || s.layout().field(f).type != FieldType::String
                   ? "p." + s.orderColumn(f)
                   : "IXDFOLD(p." + quoted(s.layout().columnName(f)) + ")";
    } else if (const int g = secondary_ ? secondary_->layout().fieldNumber(item) : 0; g > 0) {
      const Schema& s = secondary_->schema();
      text = s.layout().field(g).type == FieldType::String;
      const std::string col = s.hasFoldColumn(g) || !text
                                  ? "s." + s.orderColumn(g)
                                  : "IXDFOLD(s." + quoted(s.layout().columnName(g)) + ")";
      // An unmatched primary record orders as if the second file's fields were blank.
      column = "COALESCE(" + col + (text ? ", '')" : ", 0)");
    } else {
      return fail(kInvalidExpression, 0, "unknown field in order: " + std::string(item));
    }
    appended_.push_back({column, text});
  }
  chooseFolded();
  return kNoError;
}

std::string View::comparedColumn(const expr::Operand& operand, FieldType* type) const {
  const void* record = nullptr;
  int field = 0;
  if (!operand.source(&record, &field)) return {};
  if (record == &primary_.buffer()) {
    *type = primary_.layout().field(field).type;
    return "p." + quoted(primary_.layout().columnName(field));
  }
  if (secondary_ == nullptr || record != &secondary_->buffer()) return {};
  // A primary record without a match sees the second file's buffer cleared: numbers of 0.
  *type = secondary_->layout().field(field).type;
  return "COALESCE(s." + quoted(secondary_->layout().columnName(field)) + ", 0)";
}

void View::pushDown() {
  pushed_.clear();
  pushedComparisons_.clear();
  const Schema& ps = primary_.schema();
  const auto equalities = filter_.equalities();
  // Whether every term pushed is exact: a row the file holds meets its condition in SQLite
  // only when the term holds for the field as the buffer takes it.
  bool exact = true;
  std::size_t sure = 0;  // the filter's terms SQLite checks
  for (const auto& eq : equalities) {
    const void* record = nullptr;
    int field = 0;
    const std::size_t before = pushed_.size();
    if (eq.operand->source(&record, &field) && record == &primary_.buffer()) {
      const std::string column = "p." + quoted(ps.layout().columnName(field));
      const auto kind = eq.constant.kind;
      const FieldDef& def = ps.layout().field(field);
      const std::int64_t n = eq.constant.number;
      switch (def.type) {
        case FieldType::String: {
          // Texts compare padded with blanks, and the file holds them without trailing
          // blanks. A stored text longer than the field is cut in the buffer, and clip()
          // also drops NULs, which compare unlike blanks: neither is exact.
          if (kind != expr::Value::Kind::Text) break;
          const std::string_view text = clip(eq.constant.text);
          pushed_.push_back({column, std::string(text), field});
          exact =
              exact && text.size() <= def.size && eq.constant.text.find('\0') == std::string::npos;
          break;
        }
        case FieldType::Date:
          // A date equals '' when it holds no date, stored as 0.
          if (kind == expr::Value::Kind::Text && clip(eq.constant.text).empty())
            pushed_.push_back({column, sqlite3_int64{0}, field});
          break;
        case FieldType::Long:
        case FieldType::Byte:
          if (kind != expr::Value::Kind::Number) break;
          pushed_.push_back({column, sqlite3_int64{n}, field});
          // The buffer keeps 32 bits of a LONG and 8 of a BYTE.
          exact = exact && (def.type == FieldType::Long ? n >= INT32_MIN && n <= INT32_MAX
                                                        : n >= 0 && n <= 255);
          break;
      }
    }
    if (pushed_.size() > before) ++sure;
  }
  // Two LONGs, or two BYTEs, compared as the buffers hold them: the low 32 or 8 bits of what
  // the file holds (equal exactly when those bits are). Texts compare padded and dates as
  // dates; those are left to the filter, but for a link (below).
  for (const auto& cmp : filter_.nameComparisons()) {
    if (cmp.equal && (pushLink(*cmp.left, *cmp.right) || pushLink(*cmp.right, *cmp.left))) {
      ++sure;
      continue;
    }
    FieldType leftType{}, rightType{};
    const std::string left = comparedColumn(*cmp.left, &leftType);
    const std::string right = comparedColumn(*cmp.right, &rightType);
    if (left.empty() || right.empty() || leftType != rightType ||
        (leftType != FieldType::Long && leftType != FieldType::Byte))
      continue;
    const char* bits = leftType == FieldType::Long ? " & 4294967295)" : " & 255)";
    pushedComparisons_.push_back("(" + left + bits + (cmp.equal ? " = (" : " <> (") + right + bits);
    ++sure;
  }
  // Whether SQLite decides a link's term is known once its value is read (readLinks).
  sqlDecides_ = exact && sure > 0 && sure == filter_.termCount();
  filterInSql_ = sqlDecides_ && std::none_of(pushed_.begin(), pushed_.end(),
                                             [](const Pushed& p) { return p.link != nullptr; });
  chooseFolded();
}

bool View::pushLink(const expr::Operand& own, const expr::Operand& other) {
  const void* record = nullptr;
  const void* otherRecord = nullptr;
  int field = 0, otherField = 0;
  if (!own.source(&record, &field) || record != &primary_.buffer()) return false;
  if (!other.source(&otherRecord, &otherField) || otherRecord == &primary_.buffer() ||
      (secondary_ != nullptr && otherRecord == &secondary_->buffer()))
    return false;
  if (primary_.layout().field(field).type != FieldType::String ||
      other.read().kind != expr::Value::Kind::Text)
    return false;
  // Texts compare padded with blanks, and the file holds them without trailing blanks: a row
  // passes only when the file holds the linked text without its trailing blanks.
  Pushed link{"p." + quoted(primary_.layout().columnName(field)), std::string(), field};
  link.link = &other;
  pushed_.push_back(std::move(link));
  return true;
}

void View::chooseFolded() {
  sqlCache_.clear();
  for (auto& p : pushed_) p.folded = false;
  // In the order records were added in, every condition stays off the indexes (selectSql).
  if (key_ < 0) return;
  const FileLayout& layout = primary_.layout();
  const Schema& schema = primary_.schema();
  auto pushedOn = [&](int field, bool indexed) {
    for (const auto& p : pushed_)
      if (p.field == field &&
          (!indexed || p.link != nullptr || layout.field(field).type != FieldType::String))
        return true;
    return false;
  };
  // The order's first column that the conditions do not fix: where a key read through them
  // must go on (0: none, the rows then come in the order they were added in).
  const auto& order = layout.key(key_).components;
  std::size_t fixedLead = 0;
  while (fixedLead < order.size() && pushedOn(order[fixedLead], false)) ++fixedLead;
  const int next = fixedLead < order.size() ? order[fixedLead] : 0;
  for (auto& p : pushed_) {
    if (p.link == nullptr || !schema.hasFoldColumn(p.field)) continue;
    for (int k = 0; k < layout.keyCount() && !p.folded; ++k) {
      // The key's leading components that SQLite can find through the conditions: numbers and
      // dates are indexed as they are, texts through their folded twins.
      const auto& comps = layout.key(k).components;
      std::size_t lead = 0;
      while (lead < comps.size() && pushedOn(comps[lead], true)) ++lead;
      const auto end = comps.begin() + static_cast<std::ptrdiff_t>(lead);
      const bool leads = std::find(comps.begin(), end, p.field) != end;
      const bool goesOn =
          lead < comps.size() ? next != 0 && comps[lead] == next : next == 0 && appended_.empty();
      p.folded = leads && goesOn;
    }
  }
}

bool View::linkSorted() const {
  return std::any_of(pushed_.begin(), pushed_.end(), [](const Pushed& p) { return p.folded; });
}

void View::readLinks() {
  bool exact = true;
  bool links = false;
  for (auto& p : pushed_) {
    if (p.link == nullptr) continue;
    links = true;
    const expr::Value v = p.link->read();
    std::string text(clip(v.text));
    // Texts compare padded with blanks: a NUL that clip() drops at the end of the linked text
    // keeps the filter from passing a row SQLite finds.
    std::size_t unpadded = v.text.size();
    while (unpadded > 0 && v.text[unpadded - 1] == ' ') --unpadded;
    exact = exact && unpadded == text.size();
    if (p.folded) p.foldedValue = foldKey(text);
    p.value = std::move(text);
  }
  if (links) filterInSql_ = sqlDecides_ && exact;
}

void View::setFields(std::vector<int> fields, std::vector<int> memos) {
  chosen_[0] = {true, std::move(fields), std::move(memos)};
  if (open_) prepareReads();
}

void View::setJoinedFields(std::vector<int> fields, std::vector<int> memos) {
  chosen_[1] = {true, std::move(fields), std::move(memos)};
  if (open_) prepareReads();
}

void View::prepareReads() {
  sqlCache_.clear();
  read_[0] = columnsFor(0);
  read_[1] = secondary_ ? columnsFor(1) : ColumnSet{};
  decode_[0] = RowDecoder(primary_.layout(), read_[0]);
  decode_[1] = secondary_ ? RowDecoder(secondary_->layout(), read_[1]) : RowDecoder();
  for (int w = 0; w < 2; ++w) {
    textLengths_[w].assign(decode_[w].textCount(), 0);
    textData_[w].assign(decode_[w].textCount(), "");
  }
  filterReads_[0] = filterReadsOf(0);
  filterReads_[1] = secondary_ ? filterReadsOf(1) : FilterReads{};
  // Rows read ahead were read and filtered for the columns and filter before; their slots are
  // made anew for these.
  rows_.clear();
  rowCount_ = rowNext_ = 0;
  haveChunk_ = false;
}

ColumnSet View::columnsFor(int which) const {
  const DataFile& file = which == 0 ? primary_ : *secondary_;
  const FieldChoice& chosen = chosen_[which];
  if (!chosen.partial) return file.schema().wholeRecord(readMemos_);
  const FileLayout& layout = file.layout();
  std::vector<bool> field(static_cast<std::size_t>(layout.fieldCount()) + 1, false);
  std::vector<bool> memo(static_cast<std::size_t>(layout.memoCount()), false);
  for (int f : chosen.fields)
    if (f >= 1 && f <= layout.fieldCount()) field[f] = true;
  for (int m : chosen.memos)
    if (m >= 0 && m < layout.memoCount()) memo[m] = true;
  // The filter reads the buffers, so what it names is read whatever the list shows.
  for (const auto& [record, f] : filterFields_)
    if (record == &file.buffer()) field[f] = true;
  for (const auto& name : filterNames_)
    if (const int m = layout.memoIndex(name); m >= 0) memo[m] = true;
  ColumnSet columns;
  columns.withVersion = false;
  for (int f = 1; f <= layout.fieldCount(); ++f)
    if (field[f]) columns.fields.push_back(f);
  for (int m = 0; m < layout.memoCount(); ++m)
    if (memo[m]) columns.memos.push_back(m);
  return columns;
}

bool View::memosKept(int which) const { return chosen_[which].partial || readMemos_; }

View::FilterReads View::filterReadsOf(int which) const {
  const DataFile& file = which == 0 ? primary_ : *secondary_;
  FilterReads reads;
  for (const auto& [record, f] : filterFields_)
    if (record == &file.buffer()) reads.fields.push_back(f);
  for (const auto& name : filterNames_)
    if (const int m = file.layout().memoIndex(name); m >= 0) reads.memos.push_back(m);
  return reads;
}

void View::copyForFilter(const FilterReads& reads, const RecordBuffer& from, RecordBuffer& to) {
  const FileLayout& layout = from.layout();
  for (int f : reads.fields)
    std::memcpy(to.data() + layout.offset(f), from.data() + layout.offset(f), layout.field(f).size);
  for (int m : reads.memos) to.setMemo(m, from.memo(m));
}

ErrorCode View::setFilter(std::string_view text, const expr::Scope& scope) {
  filter_ = expr::Expression();
  pushed_.clear();
  pushedComparisons_.clear();
  filterInSql_ = sqlDecides_ = false;
  sqlCache_.clear();
  filterFields_.clear();
  filterNames_.clear();
  filterOperands_.clear();
  if (clip(text).empty()) {
    if (open_) prepareReads();
    return kNoError;
  }
  std::string why;
  expr::Expression e;
  if (!e.compile(text, NotingScope(scope, &filterFields_, &filterNames_, &filterOperands_), &why)) {
    filterFields_.clear();
    filterNames_.clear();
    filterOperands_.clear();
    if (open_) prepareReads();
    return fail(kInvalidExpression, 0, why);
  }
  filter_ = std::move(e);
  pushDown();
  // An open view reads the fields the new filter names from its next row on.
  if (open_) prepareReads();
  return kNoError;
}

ErrorCode View::open() {
  close();
  if (!primary_.isOpen()) return fail(kFileNotOpen, 0, "");
  if (secondary_ != nullptr) {
    schemaName_ = "ixdview" + std::to_string(attachCounter.fetch_add(1));
    // The attached file counts as open by this process, as its own connection would.
    struct stat st2 {};
    if (::stat(secondary_->path().c_str(), &st2) == 0) {
      enterFile(st2.st_dev, st2.st_ino);
      attachedFile_ = {st2.st_dev, st2.st_ino};
    }
    // The view only reads the second file, and it may be on a medium nobody can write: it is
    // attached as a file open for reading only would be opened.
    Statement st;
    int rc = st.prepare(primary_.connection(), "ATTACH DATABASE ?1 AS " + quoted(schemaName_));
    if (rc == SQLITE_OK)
      rc = sqlite3_bind_text(st.get(), 1, readingName(secondary_->path()).c_str(), -1,
                             SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
      rc = sqlite3_step(st.get()) == SQLITE_DONE ? SQLITE_OK
                                                 : sqlite3_errcode(primary_.connection());
    if (rc != SQLITE_OK) {
      schemaName_.clear();
      leaveAttached();
      return failSql(rc);
    }
    // The second file's records are looked up in the primary's order, all over the file: it
    // gets the page cache a file's own connection has.
    rc = sqlite3_exec(primary_.connection(),
                      ("PRAGMA " + quoted(schemaName_) + ".cache_size=-16384").c_str(), nullptr,
                      nullptr, nullptr);
    if (rc != SQLITE_OK) {
      const ErrorCode code = failSql(rc);
      const FileError error = error_;
      close();  // detaches the file again
      error_ = error;
      return code;
    }
  }
  prepareReads();
  open_ = true;
  opened_ = viewsOpened.fetch_add(1) + 1;
  setStart();
  error_ = {};
  return kNoError;
}

void View::close() {
  if (!schemaName_.empty() && primary_.connection() != nullptr) {
    // Statements that read the attached file go first, or it could not be detached.
    primary_.forgetStatements(schemaName_);
    Statement st;
    if (st.prepare(primary_.connection(), "DETACH DATABASE " + quoted(schemaName_)) == SQLITE_OK)
      if (sqlite3_step(st.get()) != SQLITE_DONE) failSql(sqlite3_errcode(primary_.connection()));
  }
  schemaName_.clear();
  leaveAttached();
  open_ = false;
  opened_ = 0;
  rowCount_ = rowNext_ = 0;
}

void View::leaveAttached() {
  if (attachedFile_.second == 0) return;
  leaveFile(secondary_->path(), attachedFile_.first, attachedFile_.second, primary_.isReadOnly());
  attachedFile_ = {};
}

void View::setStart() {
  anchor_ = Anchor::Start;
  rowCount_ = rowNext_ = 0;
  haveChunk_ = false;
  chunkSize_ = kFirstChunk;
}

void View::setEnd() {
  setStart();
  anchor_ = Anchor::End;
}

void View::seek(const RowPosition& pos) {
  setStart();
  anchor_ = Anchor::Row;
  anchorPos_ = pos;
}

void View::seekValues(std::vector<OrderValue> values) {
  setStart();
  anchor_ = values.empty() ? Anchor::Start : Anchor::Values;
  anchorValues_ = std::move(values);
}

std::vector<std::string> View::orderColumnList() const {
  std::vector<std::string> cols;
  if (key_ >= 0)
    for (int c : primary_.layout().key(key_).components)
      cols.push_back("p." + primary_.schema().orderColumn(c));
  for (const auto& a : appended_) cols.push_back(a.sql);
  return cols;
}

void View::fixValues() {
  fixed_.clear();
  orderReads_.clear();
  if (key_ >= 0)
    for (int c : primary_.layout().key(key_).components) {
      const bool text = primary_.layout().field(c).type == FieldType::String;
      std::optional<OrderValue> value;
      for (const auto& pushed : pushed_)
        if (pushed.field == c)
          value = text ? OrderValue(foldKey(std::get<std::string>(pushed.value))) : pushed.value;
      // A number SQLite found equal to the bound one is that number; a text's folded twin is
      // read, as the file holds it.
      orderReads_.push_back(text ? OrderRead::Text : value ? OrderRead::Fixed : OrderRead::Typed);
      fixed_.push_back(std::move(value));
    }
  for (const auto& a : appended_)
    orderReads_.push_back(a.text ? OrderRead::Text : OrderRead::Typed);
}

std::vector<std::string> View::comparedColumns(const std::vector<char>& skip) const {
  std::vector<std::string> columns;
  const auto order = orderColumnList();
  for (std::size_t i = 0; i < order.size(); ++i)
    if (!(i < skip.size() && skip[i])) columns.push_back(order[i]);
  columns.push_back("p.\"_ID\"");
  if (secondaryOrdered()) columns.push_back("COALESCE(s.\"_ID\", 0)");
  return columns;
}

bool View::secondaryOrdered() const {
  // Through a unique key a row meets at most one record of the second file: its own position
  // orders it, and SQLite can read the primary key's index in order with no sort.
  return secondary_ != nullptr && !secondary_->layout().key(secondaryKey_).unique;
}

std::string View::fromSql() const {
  const Schema& ps = primary_.schema();
  std::string sql = " FROM " + ps.table() + " AS p";
  if (secondary_) {
    const Schema& ss = secondary_->schema();
    sql += " LEFT JOIN " + quoted(schemaName_) + "." + ss.table() + " AS s ON s.\"_RESERVED\" = 0";
    const auto& comps = secondary_->layout().key(secondaryKey_).components;
    for (std::size_t i = 0; i < comps.size() && i < joinFields_.size(); ++i) {
      const int pf = joinFields_[i];
      const bool text = ps.layout().field(pf).type == FieldType::String;
      const std::string pcol = !text || ps.hasFoldColumn(pf)
                                   ? "p." + ps.orderColumn(pf)
                                   : "IXDFOLD(p." + quoted(ps.layout().columnName(pf)) + ")";
      sql += " AND s." + ss.orderColumn(comps[i]) + " = " + pcol;
    }
    // Joined through an optional key, the key's own condition lets SQLite search its partial
    // index instead of reading the whole second file for every row; the records it leaves
    // out are not in the key, so no join through the key finds them.
    if (secondary_->layout().key(secondaryKey_).optional)
      sql += " AND (" + ss.optionalCondition(secondaryKey_, "s") + ")";
  }
  return sql;
}

std::string View::selectSql(bool forward, Anchor from, std::size_t valueCount,
                            const std::vector<char>& skip, std::size_t level) const {
  const Schema& ps = primary_.schema();
  std::string sql = "SELECT " + ps.selectList("p", read_[0]);
  if (secondary_) sql += ", " + secondary_->schema().selectList("s", read_[1]);
  if (rowOrderValues_)
    for (const auto& c : orderColumnList()) sql += ", " + c;
  sql += fromSql();
  // Records kept for the handle's owner show with the saved ones (an owner number is ours,
  // never the user's, so it stands in the text).
  // Nearly every record is a saved one: so told, SQLite reads the key's own index for a read
  // that the index carrying its fields does not cover, rather than that larger index in the
  // hope of leaving most rows out by their reservation.
  sql += primary_.newRecordOwner() == 0 ? std::string(" WHERE likely(p.\"_RESERVED\" = 0)")
                                        : " WHERE likely(p.\"_RESERVED\" IN (0, " +
                                              std::to_string(primary_.newRecordOwner()) + "))";
  if (key_ >= 0 && primary_.layout().key(key_).optional) {
    std::string cond;
    for (int c : primary_.layout().key(key_).components) {
      cond += (cond.empty() ? "" : " OR ") + std::string("p.") + ps.orderColumn(c) +
              (ps.layout().field(c).type == FieldType::String ? " <> ''" : " <> 0");
    }
    sql += " AND (" + cond + ")";
  }
  for (const auto& r : range_) {
    const int c = primary_.layout().key(key_).components[r.component];
    sql += " AND p." + ps.orderColumn(c) + " BETWEEN ? AND ?";
  }
  // In the order records were added in, a pushed condition must not lead SQLite to an index
  // of its column: it would gather every row of that value and sort them for each chunk, which
  // makes reading the view quadratic in its rows. A unary + keeps the condition off the
  // indexes, so that each chunk reads on through the file from the last row.
  const char* pushedAs = key_ < 0 ? " AND +" : " AND ";
  for (const auto& pushed : pushed_) {
    sql += pushedAs + pushed.column + " = ?";
    if (pushed.folded) sql += " AND p." + ps.orderColumn(pushed.field) + " = ?";
  }
  for (const auto& compared : pushedComparisons_) sql += " AND " + compared;
  if (from == Anchor::Row) {
    // The rows after the anchor at this level: equal to it in the columns before `level`,
    // past it in the column at `level`. Each is a plain bound of the index, which SQLite
    // does not test again row by row, as it would a comparison of the whole row value.
    const auto columns = comparedColumns(skip);
    for (std::size_t i = 0; i < level && i < columns.size(); ++i)
      sql += " AND " + columns[i] + " = ?";
    if (level < columns.size()) sql += " AND " + columns[level] + (forward ? " > ?" : " < ?");
  } else if (from == Anchor::Values) {
    std::string lead;
    std::size_t n = 0;
    if (key_ >= 0)
      for (int c : primary_.layout().key(key_).components)
        if (n < valueCount) lead += (n++ ? ", " : "") + std::string("p.") + ps.orderColumn(c);
    for (const auto& a : appended_)
      if (n < valueCount) lead += (n++ ? ", " : "") + a.sql;
    sql += " AND (" + lead + ") " + (forward ? ">=" : "<") + " (" + placeholders(n) + ")";
  }
  // Every column of the order, then the positions, in the direction of reading.
  std::string orderBy;
  const char* dir = forward ? " ASC" : " DESC";
  for (const auto& c : comparedColumns({})) orderBy += (orderBy.empty() ? "" : ", ") + c + dir;
  return sql + " ORDER BY " + orderBy + (linkSorted() ? "" : " LIMIT ?");
}

const std::string& View::cachedSql(bool forward, Anchor from, std::size_t valueCount,
                                   const std::vector<char>& skip, std::size_t level) {
  for (const CachedSql& c : sqlCache_)
    if (c.forward == forward && c.from == from && c.valueCount == valueCount && c.skip == skip &&
        c.level == level && c.owner == primary_.newRecordOwner())
      return c.sql;
  sqlCache_.push_back({forward, from, valueCount, skip, level, primary_.newRecordOwner(),
                       selectSql(forward, from, valueCount, skip, level)});
  return sqlCache_.back().sql;
}

void View::readOrderColumns(sqlite3_stmt* stmt, int first, RowPosition& pos) const {
  pos.order.resize(orderReads_.size());
  for (std::size_t i = 0; i < orderReads_.size(); ++i) {
    const int col = first + static_cast<int>(i);
    switch (orderReads_[i]) {
      case OrderRead::Text:
        readOrderText(stmt, col, pos.order[i]);
        break;
      case OrderRead::Typed:
        readOrderValue(stmt, col, pos.order[i]);
        break;
      case OrderRead::Fixed:
        pos.order[i] = *fixed_[i];
        break;
    }
  }
}

const std::string& View::lookUpSql() {
  // Kept with the reads' SQL, under an anchor no read is made from, and forgotten with it:
  // a reader going on chunk after chunk looks a row up for each.
  for (const CachedSql& c : sqlCache_)
    if (c.from == Anchor::Current) return c.sql;
  std::string sql = "SELECT ";
  const auto columns = orderColumnList();
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += fromSql() + " WHERE p.\"_ID\" = ?1";
  if (secondaryOrdered()) sql += " AND COALESCE(s.\"_ID\", 0) = ?2";
  sqlCache_.push_back({true, Anchor::Current, 0, {}, 0, 0, std::move(sql)});
  return sqlCache_.back().sql;
}

ErrorCode View::lookUpOrderValues(RowPosition& pos) {
  // In the order records were added in, the position is the whole place.
  pos.order.clear();
  if (orderReads_.empty()) return kNoError;
  sqlite3_stmt* st = primary_.statement(lookUpSql());
  if (st == nullptr)
    return fail(primary_.lastError().code, primary_.lastError().driverCode,
                primary_.lastError().driverText);
  int rc = sqlite3_bind_int64(st, 1, pos.primary);
  if (rc == SQLITE_OK && secondaryOrdered()) rc = sqlite3_bind_int64(st, 2, pos.secondary);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) readOrderColumns(st, 0, pos);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_ROW) return kNoError;
  return rc == SQLITE_DONE ? fail(kRecordNotFound, 0, "") : failSql(rc);
}

int View::bindRead(sqlite3_stmt* st, const std::vector<OrderValue>& compared, std::size_t level,
                   std::size_t boundCount, std::size_t limit) const {
  int p = 1;
  int rc = SQLITE_OK;
  for (const auto& r : range_) {
    if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, r.low);
    if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, r.high);
  }
  for (const auto& pushed : pushed_) {
    if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, pushed.value);
    if (pushed.folded && rc == SQLITE_OK) rc = bindOrderValue(st, p++, pushed.foldedValue);
  }
  for (std::size_t i = 0; i <= level && i < compared.size() && rc == SQLITE_OK; ++i)
    rc = bindOrderValue(st, p++, compared[i]);
  for (std::size_t i = 0; i < boundCount && rc == SQLITE_OK; ++i)
    rc = bindOrderValue(st, p++, anchorValues_[i]);
  if (rc == SQLITE_OK && !linkSorted())
    rc = sqlite3_bind_int64(st, p, static_cast<sqlite3_int64>(limit));
  return rc;
}

void View::anchorValues(const RowPosition& from, std::vector<OrderValue>& compared,
                        std::vector<char>& skip) const {
  skip.assign(orderReads_.size(), 0);
  for (std::size_t i = 0; i < skip.size() && i < fixed_.size(); ++i)
    skip[i] = i < from.order.size() && fixed_[i] && *fixed_[i] == from.order[i];
  for (std::size_t i = 0; i < from.order.size(); ++i)
    if (!(i < skip.size() && skip[i])) compared.push_back(from.order[i]);
  compared.emplace_back(sqlite3_int64{from.primary});
  if (secondaryOrdered()) compared.emplace_back(sqlite3_int64{from.secondary});
}

ErrorCode View::readToEnd(const std::function<void()>& each, bool textsInBuffers) {
  if (!open_) return fail(kFileNotOpen, 0, "");
  RecordBuffer& pbuf = primary_.buffer();
  RecordBuffer* sbuf = secondary_ ? &secondary_->buffer() : nullptr;
  const int pWidth = Schema::selectWidth(read_[0]);
  readLinks();
  const bool filtered = !filter_.empty() && !filterInSql_;
  // The filter tests the buffers.
  const bool intoBuffers = textsInBuffers || filtered;
  // The buffers go back as they were, whatever happens; in between each row is decoded
  // straight into them, over fields that stay blank (every field the rows leave out).
  const DataFile::State savedPrimary = primary_.saveState();
  std::optional<DataFile::State> savedSecondary;
  if (secondary_) savedSecondary = secondary_->saveState();
  auto finish = [&](ErrorCode code) {
    primary_.restoreState(savedPrimary);
    if (secondary_) secondary_->restoreState(*savedSecondary);
    setStart();
    anchor_ = Anchor::End;
    return code;
  };
  decode_[0].blank(pbuf);
  if (sbuf) decode_[1].blank(*sbuf);
  // Blank: each row blanks only what the row before wrote beyond its own texts.
  for (auto& lengths : textLengths_) std::fill(lengths.begin(), lengths.end(), 0);
  fixValues();

  // Each chunk is one statement stepped through; the next goes on from its last row, whose
  // order values are read while the statement still holds the files as it found them.
  RowPosition last;
  bool fromRow = false;
  std::size_t chunk = kFirstChunk;
  std::vector<char> skip;
  std::vector<OrderValue> compared;
  current_ = {};
  while (true) {
    compared.clear();
    skip.clear();
    if (fromRow) anchorValues(last, compared, skip);
    std::size_t level = compared.empty() ? 0 : compared.size() - 1;
    std::size_t stepped = 0;
    bool exhausted = false;
    while (true) {
      sqlite3_stmt* st = primary_.statement(
          cachedSql(true, fromRow ? Anchor::Row : Anchor::Start, 0, skip, level));
      if (st == nullptr)
        return finish(fail(primary_.lastError().code, primary_.lastError().driverCode,
                           primary_.lastError().driverText));
      int rc = bindRead(st, compared, level, 0, chunk - stepped);
      ErrorCode failed = kNoError;
      // A read through a link's key has no LIMIT: the chunk stops at its size by stepping no
      // further.
      while ((rc == SQLITE_OK || rc == SQLITE_ROW) && stepped < chunk) {
        if ((rc = sqlite3_step(st)) != SQLITE_ROW) break;
        ++stepped;
        current_.primary = decode_[0].readOver(st, 0, pbuf, textLengths_[0].data(),
                                               textData_[0].data(), intoBuffers);
        current_.secondary = 0;
        if (sbuf) {
          if (sqlite3_column_type(st, pWidth) == SQLITE_NULL) {
            // A cleared record: blank is what every row leaves of the fields it does not read.
            sbuf->clear();
            std::fill(textLengths_[1].begin(), textLengths_[1].end(), 0);
          } else {
            current_.secondary = decode_[1].readOver(st, pWidth, *sbuf, textLengths_[1].data(),
                                                     textData_[1].data(), intoBuffers);
          }
        }
        current_.order.clear();
        if (stepped == chunk) {
          last = current_;
          if ((failed = lookUpOrderValues(last)) != kNoError) break;
        }
        if (filtered && !filter_.test()) continue;
        each();
      }
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      if (failed != kNoError) return finish(failed);
      if (rc == SQLITE_ROW) rc = SQLITE_DONE;  // the chunk is full
      if (rc != SQLITE_DONE) return finish(failSql(rc));
      if (stepped == chunk) break;
      if (level == 0) {
        exhausted = true;
        break;
      }
      --level;
    }
    if (exhausted) break;
    fromRow = true;
    if (chunk < kLargestStraightChunk) chunk *= 2;
  }
  error_ = {};
  return finish(kNoError);
}

const std::uint32_t* View::textLength(int field, bool joined) const {
  const int w = joined ? 1 : 0;
  if (!open_ || (joined && !secondary_)) return nullptr;
  const int slot = decode_[w].textSlot(field);
  return slot < 0 ? nullptr : &textLengths_[w][static_cast<std::size_t>(slot)];
}

const char* const* View::textData(int field, bool joined) const {
  const int w = joined ? 1 : 0;
  if (!open_ || (joined && !secondary_)) return nullptr;
  const int slot = decode_[w].textSlot(field);
  return slot < 0 ? nullptr : &textData_[w][static_cast<std::size_t>(slot)];
}

ErrorCode View::fetch(bool forward) {
  Anchor from = anchor_;
  const RowPosition* fromPos = from == Anchor::Current ? &current_ : &anchorPos_;
  if (from == Anchor::Current) from = Anchor::Row;
  if (haveChunk_ && chunkForward_ == forward) {
    from = Anchor::Row;
    fromPos = &chunkLast_;
  }
  rowCount_ = rowNext_ = 0;
  haveChunk_ = false;
  if ((from == Anchor::End && forward) || (from == Anchor::Start && !forward)) {
    haveChunk_ = true;
    chunkForward_ = forward;
    chunkEnded_ = true;
    return kRecordNotAvailable;
  }
  if (from == Anchor::End || from == Anchor::Start) from = Anchor::Start;

  RecordBuffer& pbuf = primary_.buffer();
  const int pWidth = Schema::selectWidth(read_[0]);
  const int sWidth = secondary_ ? Schema::selectWidth(read_[1]) : 0;
  const std::size_t orderCount =
      (key_ >= 0 ? primary_.layout().key(key_).components.size() : 0) + appended_.size();
  readLinks();
  const bool filtered = !filter_.empty() && !filterInSql_;

  // Rows are decoded into the chunk's slots; the filter sees only what it reads of each, put
  // into the buffers. A read that ends without a row of its own leaves the buffers as they
  // were, so they still match the files' current records.
  std::unique_ptr<RecordBuffer> savedPrimary, savedSecondary;
  if (filtered) {
    savedPrimary = std::make_unique<RecordBuffer>(pbuf);
    if (secondary_) savedSecondary = std::make_unique<RecordBuffer>(secondary_->buffer());
  }
  auto restore = [&] {
    if (!filtered) return;
    pbuf = *savedPrimary;
    if (secondary_) secondary_->buffer() = *savedSecondary;
  };
  std::vector<char> skip;
  std::vector<OrderValue> compared;
  fixValues();
  // A row read without its order values has them looked up before reading goes on from it;
  // one gone since gives no place to go on from, and the read ends there instead of
  // starting over.
  RowPosition known;
  if (from == Anchor::Row && fromPos->order.size() != orderCount) {
    known = *fromPos;
    if (const ErrorCode code = lookUpOrderValues(known); code != kNoError) {
      restore();
      return code == kRecordNotFound ? fail(kRecordNotAvailable, 0, "") : code;
    }
    fromPos = &known;
  }

  while (true) {
    // A chunk that the filter emptied moves the anchor to a row, so this counts afresh.
    const std::size_t boundCount = from == Anchor::Values ? anchorValues_.size() : 0;
    // From a row, the values compared: the order values but those a pushed condition fixes
    // and the row holds too, then the positions. A read goes level by level, from the
    // deepest (all equal but the last) up to the first column alone.
    compared.clear();
    skip.clear();
    if (from == Anchor::Row) anchorValues(*fromPos, compared, skip);
    std::size_t level = compared.empty() ? 0 : compared.size() - 1;

    // Each row is read straight into the next free slot of the chunk, reusing its storage;
    // a row the filter refuses leaves the slot free for the next. The slot of the last row
    // read, kept or not, is where the next read goes on from.
    std::size_t stepped = 0, lastSlot = 0;
    bool exhausted = false;
    while (true) {
      sqlite3_stmt* st = primary_.statement(cachedSql(forward, from, boundCount, skip, level));
      if (st == nullptr) {
        restore();
        return fail(primary_.lastError().code, primary_.lastError().driverCode,
                    primary_.lastError().driverText);
      }
      int rc = bindRead(st, compared, level, boundCount, chunkSize_ - stepped);
      if (rc != SQLITE_OK) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        restore();
        return failSql(rc);
      }
      while (stepped < chunkSize_ && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++stepped;
        if (rows_.size() <= rowCount_)
          rows_.emplace_back(primary_.layout(), secondary_ ? &secondary_->layout() : nullptr);
        lastSlot = rowCount_;
        Row& row = rows_[rowCount_];
        RowPosition& pos = row.pos;
        pos.primary = decode_[0].read(st, 0, row.primary, &row.primaryVersion);
        pos.secondary = 0;
        if (secondary_) {
          if (sqlite3_column_type(st, pWidth) == SQLITE_NULL) {
            row.secondary->clear();
            row.secondaryVersion = 0;
          } else {
            pos.secondary = decode_[1].read(st, pWidth, *row.secondary, &row.secondaryVersion);
          }
        }
        if (rowOrderValues_) {
          readOrderColumns(st, pWidth + sWidth, pos);
        } else if (stepped == chunkSize_) {
          // The chunk's last row, where the next read goes on from: its order values, read
          // while this statement still holds the files as it found them.
          if (const ErrorCode code = lookUpOrderValues(pos); code != kNoError) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            restore();
            return code;
          }
        } else {
          pos.order.clear();
        }
        if (filtered) {
          copyForFilter(filterReads_[0], row.primary, pbuf);
          if (secondary_) copyForFilter(filterReads_[1], *row.secondary, secondary_->buffer());
          if (!filter_.test()) continue;
        }
        ++rowCount_;
      }
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      if (rc == SQLITE_ROW) rc = SQLITE_DONE;  // the chunk is full
      if (rc != SQLITE_DONE) {
        restore();
        return failSql(rc);
      }
      if (stepped == chunkSize_) break;
      if (level == 0) {
        exhausted = true;
        break;
      }
      --level;
    }
    if (stepped > 0) chunkLast_ = rows_[lastSlot].pos;

    haveChunk_ = true;
    chunkForward_ = forward;
    chunkEnded_ = exhausted;
    if (chunkSize_ < kLargestChunk) chunkSize_ *= 2;
    if (rowCount_ > 0) return kNoError;
    if (chunkEnded_) {
      restore();
      return kRecordNotAvailable;
    }
    from = Anchor::Row;
    fromPos = &chunkLast_;
  }
}

void View::load(Row& row) {
  RecordBuffer& pbuf = primary_.buffer();
  decode_[0].moveRow(row.primary, pbuf, memosKept(0));
  primary_.adopt(row.pos.primary, row.primaryVersion);
  if (secondary_) {
    RecordBuffer& sbuf = secondary_->buffer();
    if (row.pos.secondary == 0) {
      sbuf.clear();
    } else {
      decode_[1].moveRow(*row.secondary, sbuf, memosKept(1));
    }
    secondary_->adopt(row.pos.secondary, row.secondaryVersion);
  }
  // The row is read once: its position moves to current_ rather than being copied.
  std::swap(current_, row.pos);
  anchor_ = Anchor::Current;
}

ErrorCode View::read(bool forward) {
  if (!open_) return fail(kFileNotOpen, 0, "");
  const bool sameDirection = haveChunk_ && chunkForward_ == forward;
  if (!sameDirection || rowNext_ >= rowCount_) {
    if (sameDirection && chunkEnded_) {
      anchor_ = forward ? Anchor::End : Anchor::Start;
      haveChunk_ = false;
      return fail(kRecordNotAvailable, 0, "");
    }
    if (!sameDirection) haveChunk_ = false;
    const ErrorCode code = fetch(forward);
    if (code == kRecordNotAvailable) {
      anchor_ = forward ? Anchor::End : Anchor::Start;
      haveChunk_ = false;
      return fail(code, 0, "");
    }
    if (code != kNoError) return code;
  }
  load(rows_[rowNext_++]);
  if (error_.code != kNoError || error_.driverCode != 0 || !error_.driverText.empty()) error_ = {};
  return kNoError;
}

ErrorCode View::stamp(Stamp* out) {
  if (!open_) return fail(kFileNotOpen, 0, "");
  Stamp s;
  s.session = primary_.session();
  s.opened = opened_;
  s.changes = sqlite3_total_changes64(primary_.connection());
  // A connection's own commits leave its data_version as it was; those it counts above.
  const std::string schemas[2] = {"main", secondary_ ? quoted(schemaName_) : std::string()};
  for (int i = 0; i < 2; ++i) {
    if (schemas[i].empty()) continue;
    sqlite3_stmt* st = primary_.statement("PRAGMA " + schemas[i] + ".data_version");
    if (st == nullptr)
      return fail(primary_.lastError().code, primary_.lastError().driverCode,
                  primary_.lastError().driverText);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) s.versions[i] = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    if (rc != SQLITE_ROW) return failSql(rc == SQLITE_DONE ? SQLITE_ERROR : rc);
  }
  *out = s;
  return kNoError;
}

std::vector<expr::Value> View::filterInputs() const {
  std::vector<expr::Value> values;
  const auto ownRecord = [&](const void* record) {
    return record == &primary_.buffer() || (secondary_ && record == &secondary_->buffer());
  };
  const auto ownMemo = [&](const std::string& name) {
    return primary_.layout().memoIndex(name) >= 0 ||
           (secondary_ && secondary_->layout().memoIndex(name) >= 0);
  };
  for (std::size_t i = 0; i < filterOperands_.size(); ++i) {
    const expr::Operand* operand = filterOperands_[i];
    if (operand == nullptr) continue;
    const void* record = nullptr;
    int field = 0;
    if (operand->source(&record, &field) ? ownRecord(record) : ownMemo(filterNames_[i])) continue;
    values.push_back(operand->read());
  }
  return values;
}

ErrorCode View::next() { return read(true); }
ErrorCode View::previous() { return read(false); }

ErrorCode View::reget(const RowPosition& pos) {
  if (!open_) return fail(kFileNotOpen, 0, "");
  const Schema& ps = primary_.schema();
  auto readAt = [&](const Schema& s, const std::string& table, RecordBuffer& buf, Position at,
                    sqlite3_int64* version) -> ErrorCode {
    sqlite3_stmt* st = primary_.statement("SELECT " + s.selectList("", readMemos_) + " FROM " +
                                          table + " WHERE \"_ID\" = ?1");
    if (st == nullptr)
      return fail(primary_.lastError().code, primary_.lastError().driverCode,
                  primary_.lastError().driverText);
    int rc = sqlite3_bind_int64(st, 1, at);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) s.readRecord(st, 0, buf, readMemos_, version);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_ROW) return kNoError;
    return rc == SQLITE_DONE ? fail(kRecordNotFound, 0, "") : failSql(rc);
  };
  sqlite3_int64 pver = 0, sver = 0;
  if (const ErrorCode code = readAt(ps, ps.table(), primary_.buffer(), pos.primary, &pver);
      code != kNoError)
    return code;
  primary_.adopt(pos.primary, pver);
  if (secondary_) {
    if (pos.secondary == 0) {
      secondary_->buffer().clear();
    } else {
      const Schema& ss = secondary_->schema();
      const ErrorCode code = readAt(ss, quoted(schemaName_) + "." + ss.table(),
                                    secondary_->buffer(), pos.secondary, &sver);
      if (code == kRecordNotFound)
        secondary_->buffer().clear();
      else if (code != kNoError)
        return code;
    }
    secondary_->adopt(pos.secondary, sver);
  }
  current_ = pos;
  anchor_ = Anchor::Current;
  haveChunk_ = false;
  error_ = {};
  return kNoError;
}

}  // namespace rt::store
