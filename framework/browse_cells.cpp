#include "framework/browse_cells.h"

#include <cstring>

#include "runtime/store/record.h"
#include "runtime/store/record_scope.h"
#include "runtime/text.h"

namespace fw {
namespace {

// The length of `text` without its trailing blanks, eight bytes at a time while it can: the
// fields of a list are mostly padding.
std::size_t withoutTrailingBlanks(const char* text, std::size_t size) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t word;
  while (size >= sizeof word) {
    std::memcpy(&word, text + size - sizeof word, sizeof word);
    if (word != kBlanks) break;
    size -= sizeof word;
  }
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

}  // namespace

std::uint32_t fieldBytes(const rt::store::FileLayout& layout, int field) {
  const std::uint32_t end =
      field < layout.fieldCount() ? layout.offset(field + 1) : layout.recordSize();
  return end - layout.offset(field);
}

std::shared_ptr<const BrowseCells::Columns> BrowseCells::describe(
    const std::vector<BrowseColumn>& columns,
    const std::vector<std::optional<rt::Picture>>& pictures) {
  auto out = std::make_shared<Columns>();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const rt::store::FileLayout& layout = columns[c].record->layout();
    const std::optional<rt::Picture> picture = c < pictures.size() ? pictures[c] : std::nullopt;
    if (columns[c].memo >= 0) {
      out->push_back({&layout, 0, 0, 0, true, columns[c].memo, picture});
      continue;
    }
    const int field = columns[c].field;
    out->push_back({&layout, field, layout.offset(field), fieldBytes(layout, field),
                    layout.field(field).type == rt::store::FieldType::String, -1, picture});
  }
  return out;
}

BrowseCells::BrowseCells(std::shared_ptr<const Columns> columns, const BrowseCells* previous)
    : BrowseCells(std::move(columns), previous ? previous->rows_ : 0,
                  previous ? previous->bytes_.size() : 0) {}

BrowseCells::BrowseCells(std::shared_ptr<const Columns> columns, std::size_t rows,
                         std::size_t bytes)
    : columns_(std::move(columns)) {
  ends_.reserve(rows * columns_->size());
  bytes_.reserve(bytes);
}

void BrowseCells::addRow(const std::vector<BrowseColumn>& columns) {
  // Each cell's bytes are found first, then the block grows once for the whole row.
  const std::size_t n = columns.size();
  pending_.resize(n);
  std::size_t total = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const BrowseCellColumn& col = (*columns_)[c];
    std::string_view cell;
    if (col.memo >= 0) {
      const std::string& memo = columns[c].record->memo(col.memo);
      cell = std::string_view(memo).substr(0, rt::utf8Prefix(memo, kBrowseMemoShown));
    } else {
      const auto* from = reinterpret_cast<const char*>(columns[c].record->data() + col.offset);
      cell = std::string_view(from, col.text ? withoutTrailingBlanks(from, col.size) : col.size);
    }
    pending_[c] = cell;
    total += cell.size();
  }
  std::size_t at = bytes_.size();
  bytes_.resize(at + total);
  const std::size_t firstEnd = ends_.size();
  ends_.resize(firstEnd + n);
  for (std::size_t c = 0; c < n; ++c) {
    std::memcpy(bytes_.data() + at, pending_[c].data(), pending_[c].size());
    at += pending_[c].size();
    ends_[firstEnd + c] = static_cast<std::uint32_t>(at);
  }
  ++rows_;
}

void BrowseCells::addRowOf(const BrowseCells& other, std::size_t row) {
  // A row's cells lie side by side: one copy, its ends moved to where it lands.
  const std::size_t n = columns_->size();
  if (n == 0) {
    ++rows_;
    return;
  }
  const std::uint32_t begin = row == 0 ? 0 : other.ends_[row * n - 1];
  const std::uint32_t end = other.ends_[row * n + n - 1];
  const auto shift = static_cast<std::int64_t>(bytes_.size()) - begin;
  bytes_.append(other.bytes_, begin, end - begin);
  for (std::size_t c = 0; c < n; ++c)
    ends_.push_back(static_cast<std::uint32_t>(other.ends_[row * n + c] + shift));
  ++rows_;
}

std::string_view BrowseCells::bytesOf(std::size_t row, std::size_t column) const {
  const std::size_t cell = row * columns_->size() + column;
  const std::uint32_t begin = cell == 0 ? 0 : ends_[cell - 1];
  return std::string_view(bytes_).substr(begin, ends_[cell] - begin);
}

void BrowseCells::putField(std::size_t row, std::size_t column, unsigned char* record) const {
  const BrowseCellColumn& col = (*columns_)[column];
  const std::size_t cell = row * columns_->size() + column;
  const std::uint32_t begin = cell == 0 ? 0 : ends_[cell - 1];
  const std::uint32_t size = ends_[cell] - begin;
  std::memcpy(record + col.offset, bytes_.data() + begin, size);
  std::memset(record + col.offset + size, ' ', col.size - size);
}

void BrowseCells::copyRow(std::size_t row, const std::vector<BrowseColumn>& columns) const {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // A memo's column holds only its start: the whole memo comes with the row's record, and
    // a cut copy in the buffer could be written back cut.
    if ((*columns_)[c].memo >= 0) continue;
    putField(row, c, columns[c].record->data());
  }
}

std::string BrowseCells::cell(std::size_t row, std::size_t column) const {
  const BrowseCellColumn& col = (*columns_)[column];
  if (col.memo >= 0) {
    const std::string_view memo = bytesOf(row, column);
    return col.picture ? rt::format(*col.picture, memo) : std::string(memo);
  }
  // The field goes back into a record of its own, so it is read exactly as the buffer reads it.
  rt::store::RecordBuffer rec(*col.layout);
  putField(row, column, rec.data());
  if (col.text) {
    const std::string_view text = rec.text(col.field);
    return col.picture ? rt::format(*col.picture, text) : std::string(rt::clip(text));
  }
  const rt::expr::Value v = rt::store::fieldValue(rec, col.field);
  if (col.picture) return rt::format(*col.picture, static_cast<double>(v.number));
  return std::to_string(v.number);
}

std::string BrowseCells::stored(std::size_t row, std::size_t column) const {
  const BrowseCellColumn& col = (*columns_)[column];
  // A memo's column holds the memo's start, not a field of the record.
  if (col.memo >= 0) return std::string(rt::clip(bytesOf(row, column)));
  rt::store::RecordBuffer rec(*col.layout);
  putField(row, column, rec.data());
  if (col.text) return std::string(rt::clip(rec.text(col.field)));
  return std::to_string(rt::store::fieldValue(rec, col.field).number);
}

}  // namespace fw
