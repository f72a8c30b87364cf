// The texts of a browse list's rows, made only when a host reads them. A fill keeps its rows
// in one block of bytes, each row's column fields side by side after their lengths, text
// fields without their trailing blanks (a name of 120 bytes mostly holds 20); a cell becomes
// text through its column's picture when it is shown, so that a refill of 100,000 rows costs
// the read and one copy of the columns' bytes, not a string per cell. The block grows without
// clearing what it has not filled, and holds at most 4 GiB.
//
// Filled on the list's thread; once published in a ListRows it is never changed and any thread
// may read it. The layouts it names are the dictionary's, which live as long as the program.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/browse_settings.h"
#include "runtime/picture.h"
#include "runtime/store/layout.h"
#include "runtime/window/window.h"

namespace fw {

// The bytes a field takes in its record.
std::uint32_t fieldBytes(const rt::store::FileLayout& layout, int field);

// A column's field and how it shows.
struct BrowseCellColumn {
  const rt::store::FileLayout* layout = nullptr;
  int field = 0;
  std::uint32_t offset = 0;  // in the record
  std::uint32_t size = 0;    // the field's bytes
  bool text = false;         // kept without trailing blanks
  int memo = -1;             // a memo's index: its first kBrowseMemoShown bytes are kept
  std::optional<rt::Picture> picture;
  // In a row's bytes: how many bytes its length takes (0: the field's size is its length)
  // and where that lies among the row's lengths.
  std::uint8_t lengthBytes = 0;
  std::uint32_t lengthAt = 0;
};

class BrowseCells final : public rt::window::ListCellSource {
 public:
  using Columns = std::vector<BrowseCellColumn>;

  // The columns' fields and pictures, shared by every fill of one list.
  static std::shared_ptr<const Columns> describe(
      const std::vector<BrowseColumn>& columns,
      const std::vector<std::optional<rt::Picture>>& pictures);

  // `previous`: the list's last fill, if any, whose size this one likely has.
  BrowseCells(std::shared_ptr<const Columns> columns, const BrowseCells* previous);
  // Room made at once for `rows` rows of `bytes` bytes in all, so that a fill of that size
  // never moves what it has filled so far.
  BrowseCells(std::shared_ptr<const Columns> columns, std::size_t rows, std::size_t bytes);
  // A narrowing of `of`: rows added from it (addRowOf) share its block, each taking only its
  // start, so that narrowing a list copies none of its cells.
  BrowseCells(const BrowseCells& of, std::size_t rows);
  std::size_t byteCount() const { return size_; }
  std::size_t byteRoom() const { return capacity_; }  // the bytes it can hold without moving

  // Where a fill's rows come from, worked out once for all of them: each column's field in
  // its record buffer and, for a text, where the bytes it holds before the blanks that pad it
  // can be read as each row is added (View::textLength), if anywhere.
  struct Source {
    const unsigned char* field = nullptr;
    const std::uint32_t* length = nullptr;
    const char* const* handed = nullptr;  // where a text lies instead (View::textData)
    const rt::store::RecordBuffer* memoRecord = nullptr;  // a memo's column
    int memo = -1;
    std::uint32_t size = 0;  // the field's bytes
    bool text = false;
    std::uint8_t lengthBytes = 0;  // as the column's
    std::uint32_t lengthAt = 0;
  };
  using Sources = std::vector<Source>;
  // `lengths`: per column, as Source::length; none given, every text's end is looked for.
  // `texts`: per column, as Source::handed, given with its length; none given, the buffers.
  Sources sources(const std::vector<BrowseColumn>& columns,
                  const std::vector<const std::uint32_t*>& lengths = {},
                  const std::vector<const char* const*>& texts = {}) const;
  // Appends a row: the columns' fields as their record buffers hold them now.
  void addRow(const std::vector<BrowseColumn>& columns) { addRow(sources(columns)); }
  void addRow(const Sources& sources);
  // Appends row `row` of `other`, a fill of the same columns: its start alone when both share
  // a block, else a copy of its bytes.
  void addRowOf(const BrowseCells& other, std::size_t row) {
    if (bytes_ == other.bytes_) {
      starts_.push_back(other.starts_[row]);
      return;
    }
    copyRowOf(other, row);
  }
  // Gives back the room the rows left unused, when it is more than they take: a list that
  // shrank keeps no room for the rows it had, nor a narrowing the block of rows it left out.
  void fit();
  // Puts a row's fields back into the columns' record buffers, as they were when it was added.
  void copyRow(std::size_t row, const std::vector<BrowseColumn>& columns) const;

  std::size_t rowCount() const override { return starts_.size(); }
  std::size_t columnCount() const override { return columns_->size(); }
  std::string cell(std::size_t row, std::size_t column) const override;
  // A memo's column stores the memo's start as kept, without trailing blanks.
  std::string stored(std::size_t row, std::size_t column) const override;
  // The bytes kept of a cell: a text field's without its trailing blanks. Inline, as is
  // addRowOf's sharing: a narrowing calls both for every row it holds.
  std::string_view bytesOf(std::size_t row, std::size_t column) const;

 private:
  // Writes a cell's field back as its record held it, at the field's place in `record`.
  void putField(std::size_t row, std::size_t column, unsigned char* record) const;
  // Appends a copy of row `row` of `other`, which has a block of its own.
  void copyRowOf(const BrowseCells& other, std::size_t row);
  // The length of `column`'s cell in the row whose bytes start at `row`.
  static std::size_t lengthOf(const char* row, const BrowseCellColumn& column);
  // Room for `more` bytes past those filled.
  void reserveBytes(std::size_t more);
  void reallocate(std::size_t capacity);
  // The bytes of a row: its lengths and its cells.
  std::size_t rowSize(std::size_t row) const;

  std::shared_ptr<const Columns> columns_;
  std::uint32_t lengthsSize_ = 0;  // the bytes of a row's lengths
  std::size_t largestRow_ = 0;     // the most bytes a row can take
  // The rows, each its lengths, then its cells; shared with the fills a narrowing came from,
  // never changed once published.
  std::shared_ptr<char[]> bytes_;
  std::size_t size_ = 0, capacity_ = 0;
  std::size_t blockRows_ = 0;          // the rows bytes_ holds, taken or not
  std::vector<std::uint32_t> starts_;  // per row: where it starts in bytes_
};

inline std::size_t BrowseCells::lengthOf(const char* row, const BrowseCellColumn& column) {
  switch (column.lengthBytes) {
    case 0:
      return column.size;
    case 1:
      return static_cast<unsigned char>(row[column.lengthAt]);
    case 2: {
      std::uint16_t n;
      std::memcpy(&n, row + column.lengthAt, sizeof n);
      return n;
    }
    default: {
      std::uint32_t n;
      std::memcpy(&n, row + column.lengthAt, sizeof n);
      return n;
    }
  }
}

inline std::string_view BrowseCells::bytesOf(std::size_t row, std::size_t column) const {
  const char* const start = bytes_.get() + starts_[row];
  const char* at = start + lengthsSize_;
  const Columns& columns = *columns_;
  for (std::size_t c = 0; c < column; ++c) at += lengthOf(start, columns[c]);
  return std::string_view(at, lengthOf(start, columns[column]));
}

}  // namespace fw
