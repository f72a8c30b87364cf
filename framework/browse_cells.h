// The texts of a browse list's rows, made only when a host reads them. A fill keeps each row's
// column fields as the record buffers hold them, one block of bytes for the whole list; a cell
// becomes text through its column's picture when it is shown, so that a refill of 100,000 rows
// costs the read and a copy of the columns' bytes, not a string per cell.
//
// Filled on the list's thread; once published in a ListRows it is never changed and any thread
// may read it. The layouts it names are the dictionary's, which live as long as the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/browse_settings.h"
#include "runtime/picture.h"
#include "runtime/store/layout.h"
#include "runtime/window/window.h"

namespace fw {

// The bytes a field takes in its record.
std::uint32_t fieldBytes(const rt::store::FileLayout& layout, int field);

// How a column's field lies in a row and how it shows.
struct BrowseCellColumn {
  const rt::store::FileLayout* layout = nullptr;
  int field = 0;
  std::uint32_t at = 0;    // in the row's bytes
  std::uint32_t size = 0;  // the field's bytes
  std::optional<rt::Picture> picture;
};

class BrowseCells final : public rt::window::ListCellSource {
 public:
  using Columns = std::vector<BrowseCellColumn>;

  // The columns' places and pictures, shared by every fill of one list.
  static std::shared_ptr<const Columns> describe(
      const std::vector<BrowseColumn>& columns,
      const std::vector<std::optional<rt::Picture>>& pictures);

  BrowseCells(std::shared_ptr<const Columns> columns, std::size_t expectedRows);

  // Appends a row: the columns' fields as their record buffers hold them now.
  void addRow(const std::vector<BrowseColumn>& columns);
  // Puts a row's fields back into the columns' record buffers, as they were when it was added.
  void copyRow(std::size_t row, const std::vector<BrowseColumn>& columns) const;

  std::size_t rowCount() const override { return rows_; }
  std::size_t columnCount() const override { return columns_->size(); }
  std::string cell(std::size_t row, std::size_t column) const override;

 private:
  const char* rowBytes(std::size_t row) const { return bytes_.data() + row * rowSize_; }

  std::shared_ptr<const Columns> columns_;
  std::size_t rowSize_ = 0;
  std::size_t rows_ = 0;
  std::string bytes_;
};

}  // namespace fw
