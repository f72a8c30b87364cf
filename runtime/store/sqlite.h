// Small owners for SQLite handles, private to the store.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace rt::store {

// A prepared statement; finalized when it goes.
class Statement {
 public:
  Statement() = default;
  ~Statement() { reset(); }
  Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept {
    if (this != &o) {
      reset();
      stmt_ = o.stmt_;
      o.stmt_ = nullptr;
    }
    return *this;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Returns the SQLite result code of sqlite3_prepare_v3.
  int prepare(sqlite3* db, std::string_view sql) {
    reset();
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  void reset() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  // Ends the current run and unbinds, keeping the statement for the next.
  void rewind() {
    if (stmt_ != nullptr) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A name quoted for SQL. Only names from the program's own layouts pass through here, never
// anything a user typed.
inline std::string quoted(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
  return s;
}

// "?, ?, ?": the parameters of a row value of n columns.
inline std::string placeholders(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += i ? ", ?" : "?";
  return s;
}

}  // namespace rt::store
