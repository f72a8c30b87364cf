#include "framework/browse_cells.h"

#include <algorithm>
#include <cstring>

#include "runtime/short_copy.h"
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
  std::uint32_t lengthAt = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const rt::store::FileLayout& layout = columns[c].record->layout();
    const std::optional<rt::Picture> picture = c < pictures.size() ? pictures[c] : std::nullopt;
    BrowseCellColumn column;
    if (columns[c].memo >= 0) {
      column = {&layout, 0, 0, kBrowseMemoShown, true, columns[c].memo, picture};
    } else {
      const int field = columns[c].field;
      column = {&layout,
                field,
                layout.offset(field),
                fieldBytes(layout, field),
                layout.field(field).type == rt::store::FieldType::String,
                -1,
                picture};
    }
    // A number or date keeps all its bytes; a text as few as it needs, and so its length.
    if (column.text) {
      column.lengthBytes = column.size <= 0xFF ? 1 : column.size <= 0xFFFF ? 2 : 4;
      column.lengthAt = lengthAt;
      lengthAt += column.lengthBytes;
    }
    out->push_back(std::move(column));
  }
  return out;
}

namespace {

void writeLength(char* at, std::uint8_t bytes, std::size_t length) {
  switch (bytes) {
    case 1:
      *at = static_cast<char>(length);
      break;
    case 2: {
      const auto n = static_cast<std::uint16_t>(length);
      std::memcpy(at, &n, sizeof n);
      break;
    }
    default: {
      const auto n = static_cast<std::uint32_t>(length);
      std::memcpy(at, &n, sizeof n);
      break;
    }
  }
}

}  // namespace

BrowseCells::BrowseCells(std::shared_ptr<const Columns> columns, const BrowseCells* previous)
    : BrowseCells(std::move(columns), previous ? previous->rowCount() : 0,
                  previous ? previous->size_ : 0) {}

BrowseCells::BrowseCells(std::shared_ptr<const Columns> columns, std::size_t rows,
                         std::size_t bytes)
    : columns_(std::move(columns)) {
  for (const BrowseCellColumn& c : *columns_) {
    lengthsSize_ += c.lengthBytes;
    largestRow_ += c.lengthBytes + c.size;
  }
  starts_.reserve(rows);
  // A row is added only where the largest fits: a fill of `bytes` needs that much more.
  if (rows > 0) reallocate(bytes + largestRow_);
}

BrowseCells::BrowseCells(const BrowseCells& of, std::size_t rows)
    : columns_(of.columns_),
      lengthsSize_(of.lengthsSize_),
      largestRow_(of.largestRow_),
      bytes_(of.bytes_),
      size_(of.size_),
      capacity_(of.size_),  // a row of its own moves it to a block of its own
      blockRows_(of.blockRows_) {
  starts_.reserve(rows);
}

void BrowseCells::reallocate(std::size_t capacity) {
  if (capacity == 0) {
    bytes_.reset();
  } else {
    std::shared_ptr<char[]> bytes(std::make_unique_for_overwrite<char[]>(capacity));
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
  }
  capacity_ = capacity;
}

std::size_t BrowseCells::rowSize(std::size_t row) const {
  const char* const start = bytes_.get() + starts_[row];
  std::size_t size = lengthsSize_;
  for (const BrowseCellColumn& column : *columns_) size += lengthOf(start, column);
  return size;
}

void BrowseCells::reserveBytes(std::size_t more) {
  if (capacity_ - size_ >= more) return;
  reallocate(std::max(size_ + more, 2 * capacity_));
}

void BrowseCells::fit() {
  // Up to twice what the rows take is left, as room a list that grows again will use.
  constexpr std::size_t kSmall = 64 * 1024;
  if (capacity_ > kSmall && capacity_ > 2 * size_) reallocate(size_);
  if (size_ > kSmall && 2 * starts_.size() < blockRows_) {
    // A narrowing that kept less than half the rows of its block: the rows it kept, in a
    // block of their own.
    std::size_t size = 0;
    for (std::size_t row = 0; row < starts_.size(); ++row) size += rowSize(row);
    std::shared_ptr<char[]> bytes(std::make_unique_for_overwrite<char[]>(size));
    std::size_t at = 0;
    for (std::size_t row = 0; row < starts_.size(); ++row) {
      const std::size_t n = rowSize(row);
      std::memcpy(bytes.get() + at, bytes_.get() + starts_[row], n);
      starts_[row] = static_cast<std::uint32_t>(at);
      at += n;
    }
    bytes_ = std::move(bytes);
    size_ = capacity_ = size;
    blockRows_ = starts_.size();
  }
  if (starts_.capacity() * sizeof starts_[0] > kSmall && starts_.capacity() > 2 * starts_.size())
    starts_.shrink_to_fit();
}

BrowseCells::Sources BrowseCells::sources(const std::vector<BrowseColumn>& columns,
                                          const std::vector<const std::uint32_t*>& lengths,
                                          const std::vector<const char* const*>& texts) const {
  Sources out(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const BrowseCellColumn& col = (*columns_)[c];
    Source& source = out[c];
    source.size = col.size;
    source.text = col.text;
    source.lengthBytes = col.lengthBytes;
    source.lengthAt = col.lengthAt;
    if (col.memo >= 0) {
      source.memoRecord = columns[c].record;
      source.memo = col.memo;
      continue;
    }
    source.field = columns[c].record->data() + col.offset;
    if (col.text && c < lengths.size()) source.length = lengths[c];
    if (source.length != nullptr && c < texts.size()) source.handed = texts[c];
  }
  return out;
}

void BrowseCells::addRow(const Sources& sources) {
  reserveBytes(largestRow_);
  char* const row = bytes_.get() + size_;
  char* at = row + lengthsSize_;
  for (const Source& source : sources) {
    const char* from = reinterpret_cast<const char*>(source.field);
    std::size_t size = source.size;
    if (source.memoRecord != nullptr) {
      const std::string& memo = source.memoRecord->memo(source.memo);
      from = memo.data();
      size = rt::utf8Prefix(memo, kBrowseMemoShown);
    } else if (source.handed != nullptr) {
      from = *source.handed;
      size = *source.length;
      if (size > 0 && from[size - 1] == ' ') size = withoutTrailingBlanks(from, size);
    } else if (source.text) {
      // Past the bytes the file gave there are only the blanks that pad them; it seldom ends
      // in blanks of its own.
      if (source.length != nullptr && *source.length < size) size = *source.length;
      if (size > 0 && from[size - 1] == ' ') size = withoutTrailingBlanks(from, size);
    }
    rt::copyShort(at, from, size);
    at += size;
    if (source.lengthBytes == 1)
      row[source.lengthAt] = static_cast<char>(size);
    else if (source.lengthBytes != 0)
      writeLength(row + source.lengthAt, source.lengthBytes, size);
  }
  starts_.push_back(static_cast<std::uint32_t>(size_));
  ++blockRows_;
  size_ = static_cast<std::size_t>(at - bytes_.get());
}

void BrowseCells::copyRowOf(const BrowseCells& other, std::size_t row) {
  const std::size_t begin = other.starts_[row];
  // A row's lengths and cells lie side by side: one copy.
  const std::size_t size = other.rowSize(row);
  reserveBytes(size);
  if (size > 0) std::memcpy(bytes_.get() + size_, other.bytes_.get() + begin, size);
  starts_.push_back(static_cast<std::uint32_t>(size_));
  ++blockRows_;
  size_ += size;
}

void BrowseCells::putField(std::size_t row, std::size_t column, unsigned char* record) const {
  const BrowseCellColumn& col = (*columns_)[column];
  const std::string_view cell = bytesOf(row, column);
  std::memcpy(record + col.offset, cell.data(), cell.size());
  std::memset(record + col.offset + cell.size(), ' ', col.size - cell.size());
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
