// The texts of a browse list's rows, made only when a host reads them. A fill keeps each row's
// column fields in one block of bytes for the whole list, text fields without their trailing
// blanks (a name of 120 bytes mostly holds 20); a cell becomes text through its column's
// picture when it is shown, so that a refill of 100,000 rows costs the read and a copy of the
// columns' bytes, not a string per cell. The block holds at most 4 GiB.
//
// Filled on the list's thread; once published in a ListRows it is never changed and any thread
// may read it. The layouts it names are the dictionary's, which live as long as the program.
#pragma once

#include <cstdint>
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
  std::size_t byteCount() const { return bytes_.size(); }

  // Appends a row: the columns' fields as their record buffers hold them now.
  void addRow(const std::vector<BrowseColumn>& columns);
  // Appends row `row` of `other`, a fill of the same columns.
  void addRowOf(const BrowseCells& other, std::size_t row);
  // Puts a row's fields back into the columns' record buffers, as they were when it was added.
  void copyRow(std::size_t row, const std::vector<BrowseColumn>& columns) const;

  std::size_t rowCount() const override { return rows_; }
  std::size_t columnCount() const override { return columns_->size(); }
  std::string cell(std::size_t row, std::size_t column) const override;
  // A memo's column stores the memo's start as kept, without trailing blanks.
  std::string stored(std::size_t row, std::size_t column) const override;
  // The bytes kept of a cell: a text field's without its trailing blanks.
  std::string_view bytesOf(std::size_t row, std::size_t column) const;

 private:
  // Writes a cell's field back as its record held it, at the field's place in `record`.
  void putField(std::size_t row, std::size_t column, unsigned char* record) const;

  std::shared_ptr<const Columns> columns_;
  std::size_t rows_ = 0;
  std::string bytes_;
  std::vector<std::uint32_t> ends_;        // per cell, row by row: where its bytes end
  std::vector<std::string_view> pending_;  // addRow's cells before they are copied
};

}  // namespace fw
