#include "framework/browse_cells.h"

#include <cstring>

#include "runtime/store/record.h"
#include "runtime/store/record_scope.h"
#include "runtime/text.h"

namespace fw {

std::uint32_t fieldBytes(const rt::store::FileLayout& layout, int field) {
  const std::uint32_t end =
      field < layout.fieldCount() ? layout.offset(field + 1) : layout.recordSize();
  return end - layout.offset(field);
}

std::shared_ptr<const BrowseCells::Columns> BrowseCells::describe(
    const std::vector<BrowseColumn>& columns,
    const std::vector<std::optional<rt::Picture>>& pictures) {
  auto out = std::make_shared<Columns>();
  std::uint32_t at = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const rt::store::FileLayout& layout = columns[c].record->layout();
    const int field = columns[c].field;
    BrowseCellColumn col{&layout, field, at, fieldBytes(layout, field),
                         c < pictures.size() ? pictures[c] : std::nullopt};
    at += col.size;
    out->push_back(std::move(col));
  }
  return out;
}

BrowseCells::BrowseCells(std::shared_ptr<const Columns> columns, std::size_t expectedRows)
    : columns_(std::move(columns)) {
  for (const BrowseCellColumn& c : *columns_) rowSize_ += c.size;
  bytes_.reserve(expectedRows * rowSize_);
}

void BrowseCells::addRow(const std::vector<BrowseColumn>& columns) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const BrowseCellColumn& col = (*columns_)[c];
    bytes_.append(
        reinterpret_cast<const char*>(columns[c].record->data() + col.layout->offset(col.field)),
        col.size);
  }
  ++rows_;
}

void BrowseCells::copyRow(std::size_t row, const std::vector<BrowseColumn>& columns) const {
  const char* bytes = rowBytes(row);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const BrowseCellColumn& col = (*columns_)[c];
    std::memcpy(columns[c].record->data() + col.layout->offset(col.field), bytes + col.at,
                col.size);
  }
}

std::string BrowseCells::cell(std::size_t row, std::size_t column) const {
  const BrowseCellColumn& col = (*columns_)[column];
  // The field goes back into a record of its own, so it is read exactly as the buffer reads it.
  rt::store::RecordBuffer rec(*col.layout);
  std::memcpy(rec.data() + col.layout->offset(col.field), rowBytes(row) + col.at, col.size);
  if (col.layout->field(col.field).type == rt::store::FieldType::String) {
    const std::string_view text = rec.text(col.field);
    return col.picture ? rt::format(*col.picture, text) : std::string(rt::clip(text));
  }
  const rt::expr::Value v = rt::store::fieldValue(rec, col.field);
  if (col.picture) return rt::format(*col.picture, static_cast<double>(v.number));
  return std::to_string(v.number);
}

}  // namespace fw
