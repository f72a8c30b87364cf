#include "runtime/store/view.h"

#include <atomic>
#include <cstring>

#include "runtime/text.h"

namespace rt::store {

namespace {

std::atomic<unsigned> attachCounter{0};

constexpr std::size_t kFirstChunk = 32;
constexpr std::size_t kLargestChunk = 1024;

}  // namespace

View::View(DataFile& primary) : primary_(primary) {}

View::~View() { close(); }

ErrorCode View::fail(ErrorCode code, int driverCode, std::string text) {
  return error_.set(code, driverCode, std::move(text));
}

ErrorCode View::failSql(int rc) {
  // Damage met while reading marks the file, so that nothing more is written to it.
  if ((rc & 0xFF) == SQLITE_CORRUPT) primary_.fail(rc);
  sqlite3* db = primary_.connection();
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return fail(
      (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? kAccessDenied : kFileSystemError,
      rc, msg ? msg : "");
}

void View::join(DataFile& secondary, int secondaryKey, std::vector<int> primaryFields) {
  secondary_ = &secondary;
  secondaryKey_ = secondaryKey;
  joinFields_ = std::move(primaryFields);
}

void View::setOrder(int key) {
  key_ = key;
  appended_.clear();
}

ErrorCode View::appendOrder(std::string_view text) {
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    item = clip(item);
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    if (item.empty()) continue;
    std::string column;
    if (const int f = primary_.layout().fieldNumber(item); f > 0) {
      const Schema& s = primary_.schema();
      column = s.hasFoldColumn(f) || s.layout().field(f).type != FieldType::String
                   ? "p." + s.orderColumn(f)
                   : "IXDFOLD(p." + quoted(s.layout().columnName(f)) + ")";
    } else if (const int g = secondary_ ? secondary_->layout().fieldNumber(item) : 0; g > 0) {
      const Schema& s = secondary_->schema();
      const bool text = s.layout().field(g).type == FieldType::String;
      const std::string col = s.hasFoldColumn(g) || !text
                                  ? "s." + s.orderColumn(g)
                                  : "IXDFOLD(s." + quoted(s.layout().columnName(g)) + ")";
      // An unmatched primary record orders as if the second file's fields were blank.
      column = "COALESCE(" + col + (text ? ", '')" : ", 0)");
    } else {
      return fail(kInvalidExpression, 0, "unknown field in order: " + std::string(item));
    }
    appended_.push_back({column});
  }
  return kNoError;
}

void View::pushDown() {
  pushed_.clear();
  const Schema& ps = primary_.schema();
  for (const auto& eq : filter_.equalities()) {
    const void* record = nullptr;
    int field = 0;
    if (!eq.operand->source(&record, &field) || record != &primary_.buffer()) continue;
    const std::string column = "p." + quoted(ps.layout().columnName(field));
    const auto kind = eq.constant.kind;
    switch (ps.layout().field(field).type) {
      case FieldType::String:
        // Texts compare padded with blanks, and the file holds them without trailing blanks.
        if (kind == expr::Value::Kind::Text)
          pushed_.emplace_back(column, std::string(clip(eq.constant.text)));
        break;
      case FieldType::Date:
        // A date equals '' when it holds no date, stored as 0.
        if (kind == expr::Value::Kind::Text && clip(eq.constant.text).empty())
          pushed_.emplace_back(column, sqlite3_int64{0});
        break;
      case FieldType::Long:
      case FieldType::Byte:
        if (kind == expr::Value::Kind::Number)
          pushed_.emplace_back(column, sqlite3_int64{eq.constant.number});
        break;
    }
  }
}

ErrorCode View::setFilter(std::string_view text, const expr::Scope& scope) {
  filter_ = expr::Expression();
  pushed_.clear();
  if (clip(text).empty()) return kNoError;
  std::string why;
  expr::Expression e;
  if (!e.compile(text, scope, &why)) return fail(kInvalidExpression, 0, why);
  filter_ = std::move(e);
  pushDown();
  return kNoError;
}

ErrorCode View::open() {
  close();
  if (!primary_.isOpen()) return fail(kFileNotOpen, 0, "");
  if (secondary_ != nullptr) {
    schemaName_ = "ixdview" + std::to_string(attachCounter.fetch_add(1));
    Statement st;
    int rc = st.prepare(primary_.connection(), "ATTACH DATABASE ?1 AS " + quoted(schemaName_));
    if (rc == SQLITE_OK)
      rc = sqlite3_bind_text(st.get(), 1, secondary_->path().c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
      rc = sqlite3_step(st.get()) == SQLITE_DONE ? SQLITE_OK
                                                 : sqlite3_errcode(primary_.connection());
    if (rc != SQLITE_OK) {
      schemaName_.clear();
      return failSql(rc);
    }
  }
  open_ = true;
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
  open_ = false;
  rowCount_ = rowNext_ = 0;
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

std::string View::orderColumns() const {
  std::string cols;
  if (key_ >= 0)
    for (int c : primary_.layout().key(key_).components)
      cols += "p." + primary_.schema().orderColumn(c) + ", ";
  for (const auto& a : appended_) cols += a.sql + ", ";
  return cols;
}

std::string View::selectSql(bool forward, Anchor from, std::size_t valueCount) const {
  const Schema& ps = primary_.schema();
  const std::string order = orderColumns();
  std::string idCols = "p.\"_ID\"";
  if (secondary_) idCols += ", COALESCE(s.\"_ID\", 0)";

  std::string sql = "SELECT " + ps.selectList("p", readMemos_);
  if (secondary_) sql += ", " + secondary_->schema().selectList("s", readMemos_);
  sql += ", " + order + idCols + " FROM " + ps.table() + " AS p";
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
  }
  sql += " WHERE p.\"_RESERVED\" = 0";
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
  for (const auto& [column, value] : pushed_) sql += " AND " + column + " = ?";
  if (from == Anchor::Row) {
    sql += " AND (" + order + idCols + ") " + (forward ? ">" : "<") + " (" +
           placeholders(valueCount + (secondary_ ? 2 : 1)) + ")";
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
  std::string orderBy;
  const char* dir = forward ? " ASC" : " DESC";
  std::string all = order + idCols;
  // Every column of the order list, in the direction of reading.
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i <= all.size(); ++i) {
    if (i < all.size() && all[i] == '(') ++depth;
    if (i < all.size() && all[i] == ')') --depth;
    if (i == all.size() || (all[i] == ',' && depth == 0)) {
      std::string col = all.substr(start, i - start);
      while (!col.empty() && col.front() == ' ') col.erase(0, 1);
      orderBy += (orderBy.empty() ? "" : ", ") + col + dir;
      start = i + 1;
    }
  }
  return sql + " ORDER BY " + orderBy + " LIMIT ?";
}

ErrorCode View::fetch(bool forward) {
  Anchor from = anchor_;
  RowPosition fromPos = anchorPos_;
  if (haveChunk_ && chunkForward_ == forward) {
    from = Anchor::Row;
    fromPos = chunkLast_;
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
  const Schema& ps = primary_.schema();
  const int pWidth = ps.selectWidth(readMemos_);
  const int sWidth = secondary_ ? secondary_->schema().selectWidth(readMemos_) : 0;
  const std::size_t orderCount =
      (key_ >= 0 ? primary_.layout().key(key_).components.size() : 0) + appended_.size();

  // The buffers as they were, for when nothing more is found.
  const RecordBuffer savedPrimary = pbuf;
  std::unique_ptr<RecordBuffer> savedSecondary;
  if (secondary_) savedSecondary = std::make_unique<RecordBuffer>(secondary_->buffer());
  // Rows the filter looked at went through the buffers; a read that ends without a row of
  // its own leaves them as they were, so they still match the files' current records.
  auto restore = [&] {
    pbuf = savedPrimary;
    if (secondary_) secondary_->buffer() = *savedSecondary;
  };

  while (true) {
    // A chunk that the filter emptied moves the anchor to a row, so this counts afresh.
    const std::size_t boundCount = from == Anchor::Row      ? orderCount
                                   : from == Anchor::Values ? anchorValues_.size()
                                                            : 0;
    sqlite3_stmt* st = primary_.statement(selectSql(forward, from, boundCount));
    if (st == nullptr) {
      restore();
      return fail(primary_.lastError().code, primary_.lastError().driverCode,
                  primary_.lastError().driverText);
    }
    int p = 1;
    int rc = SQLITE_OK;
    for (const auto& r : range_) {
      if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, r.low);
      if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, r.high);
    }
    for (const auto& pushed : pushed_)
      if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, pushed.second);
    if (from == Anchor::Row) {
      for (const auto& v : fromPos.order)
        if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, v);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, p++, fromPos.primary);
      if (secondary_ && rc == SQLITE_OK) rc = sqlite3_bind_int64(st, p++, fromPos.secondary);
    } else if (from == Anchor::Values) {
      for (std::size_t i = 0; i < boundCount && rc == SQLITE_OK; ++i)
        rc = bindOrderValue(st, p++, anchorValues_[i]);
    }
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, p, static_cast<sqlite3_int64>(chunkSize_));
    if (rc != SQLITE_OK) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      restore();
      return failSql(rc);
    }

    std::size_t stepped = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      ++stepped;
      RowPosition pos;
      sqlite3_int64 pver = 0, sver = 0;
      pos.primary = ps.readRecord(st, 0, pbuf, readMemos_, &pver);
      if (secondary_) {
        if (sqlite3_column_type(st, pWidth) == SQLITE_NULL) {
          secondary_->buffer().clear();
        } else {
          pos.secondary =
              secondary_->schema().readRecord(st, pWidth, secondary_->buffer(), readMemos_, &sver);
        }
      }
      const int orderFirst = pWidth + sWidth;
      for (std::size_t i = 0; i < orderCount; ++i)
        pos.order.push_back(columnOrderValue(st, orderFirst + static_cast<int>(i)));
      chunkLast_ = pos;
      if (!filter_.empty() && !filter_.test()) continue;
      if (rows_.size() <= rowCount_) rows_.emplace_back();
      Row& row = rows_[rowCount_++];
      row.pos = std::move(pos);
      row.primary.assign(pbuf.data(), pbuf.data() + pbuf.size());
      row.primaryMemos.resize(primary_.layout().memoCount());
      for (int m = 0; readMemos_ && m < primary_.layout().memoCount(); ++m)
        row.primaryMemos[m] = pbuf.memo(m);
      row.primaryVersion = pver;
      if (secondary_) {
        RecordBuffer& sbuf = secondary_->buffer();
        row.secondary.assign(sbuf.data(), sbuf.data() + sbuf.size());
        row.secondaryMemos.resize(secondary_->layout().memoCount());
        for (int m = 0; readMemos_ && m < secondary_->layout().memoCount(); ++m)
          row.secondaryMemos[m] = sbuf.memo(m);
        row.secondaryVersion = sver;
      }
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) {
      restore();
      return failSql(rc);
    }

    haveChunk_ = true;
    chunkForward_ = forward;
    chunkEnded_ = stepped < chunkSize_;
    if (chunkSize_ < kLargestChunk) chunkSize_ *= 2;
    if (rowCount_ > 0) return kNoError;
    if (chunkEnded_) {
      restore();
      return kRecordNotAvailable;
    }
    from = Anchor::Row;
    fromPos = chunkLast_;
  }
}

void View::load(const Row& row) {
  RecordBuffer& pbuf = primary_.buffer();
  std::memcpy(pbuf.data(), row.primary.data(), pbuf.size());
  for (int m = 0; readMemos_ && m < primary_.layout().memoCount(); ++m)
    pbuf.setMemo(m, row.primaryMemos[m]);
  primary_.adopt(row.pos.primary, row.primaryVersion);
  if (secondary_) {
    RecordBuffer& sbuf = secondary_->buffer();
    if (row.pos.secondary == 0) {
      sbuf.clear();
    } else {
      std::memcpy(sbuf.data(), row.secondary.data(), sbuf.size());
      for (int m = 0; readMemos_ && m < secondary_->layout().memoCount(); ++m)
        sbuf.setMemo(m, row.secondaryMemos[m]);
    }
    secondary_->adopt(row.pos.secondary, row.secondaryVersion);
  }
  current_ = row.pos;
  anchor_ = Anchor::Row;
  anchorPos_ = row.pos;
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
  error_ = {};
  return kNoError;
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
  anchor_ = Anchor::Row;
  anchorPos_ = pos;
  haveChunk_ = false;
  error_ = {};
  return kNoError;
}

}  // namespace rt::store
