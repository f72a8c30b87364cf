/*
 * Implements RecordBuffer as one byte vector sized by the layout's record size, read and written
 * at each field's offset, plus one string per memo kept apart from the bytes. Long fields are four
 * bytes little-endian, Byte fields one byte, dates four bytes (day, month, then the year's low and
 * high byte), and texts are padded with spaces. The constructor runs clear(), so a new buffer
 * already holds every field in its blank form and compares equal to a cleared one.
 */
#include "runtime/store/record.h"

#include <cstring>

#include "runtime/date.h"
#include "runtime/text.h"

namespace rt::store {

namespace {

// The bytes are combined as unsigned and then cast, so a set top bit gives a negative value: FF FF
// FF FF reads as -1.
std::int32_t readLe32(const unsigned char* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores the low 32 bits least significant byte first whatever the host's byte order; readLe32
// undoes it.
void writeLe32(unsigned char* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

}  // namespace

RecordBuffer::RecordBuffer(const FileLayout& layout)
    : layout_(&layout), bytes_(layout.recordSize()), memos_(layout.memoCount()) {
  // Without this the bytes would start as zeros, so text fields would hold zero bytes instead of
  // spaces and isBlank() would call them not blank.
  clear();
}

void RecordBuffer::clear() {
  for (int i = 1; i <= layout_->fieldCount(); ++i) {
    const auto& f = layout_->field(i);
    // Each field is filled with the byte isBlank() tests for: a space for String, zero for every
    // other type.
    std::memset(bytes_.data() + layout_->offset(i), f.type == FieldType::String ? ' ' : 0, f.size);
  }
  for (auto& m : memos_) m.clear();
}

std::string_view RecordBuffer::text(int field) const {
  return {reinterpret_cast<const char*>(bytes_.data() + layout_->offset(field)),
          layout_->field(field).size};
}

void RecordBuffer::setText(int field, std::string_view value) {
  assignField(reinterpret_cast<char*>(bytes_.data() + layout_->offset(field)),
              layout_->field(field).size, value);
}

std::int32_t RecordBuffer::number(int field) const {
  const unsigned char* p = bytes_.data() + layout_->offset(field);
  // A Byte field reads as unsigned, 0 to 255; any other type is read as four bytes.
  return layout_->field(field).type == FieldType::Byte ? p[0] : readLe32(p);
}

void RecordBuffer::setNumber(int field, std::int64_t value) {
  unsigned char* p = bytes_.data() + layout_->offset(field);
  // Byte keeps the low 8 bits (300 is stored as 44), every other type the low 32.
  if (layout_->field(field).type == FieldType::Byte)
    p[0] = static_cast<unsigned char>(value);
  else
    writeLe32(p, static_cast<std::int32_t>(value));
}

std::int32_t RecordBuffer::date(int field) const {
  const unsigned char* p = bytes_.data() + layout_->offset(field);
  // The year is bytes 2 and 3, little-endian: bytes 15 03 E8 07 give day 21, month 3, year 2024.
  const int year = p[2] | p[3] << 8;
  return dayNumber(year, p[1], p[0]);
}

void RecordBuffer::setDate(int field, std::int32_t day) {
  unsigned char* p = bytes_.data() + layout_->offset(field);
  // A day the field cannot hold (past 31 December 9999) becomes no date rather than another.
  static const std::int32_t kLastDay = dayNumber(9999, 12, 31);
  // Zero and negative day numbers also fall to CivilDate{}, as do days past kLastDay.
  const CivilDate c = day > 0 && day <= kLastDay ? civilDate(day) : CivilDate{};
  p[0] = static_cast<unsigned char>(c.day);
  p[1] = static_cast<unsigned char>(c.month);
  p[2] = static_cast<unsigned char>(c.year & 0xFF);
  p[3] = static_cast<unsigned char>((c.year >> 8) & 0xFF);
}

bool RecordBuffer::isBlank(int field) const {
  const auto& f = layout_->field(field);
  const unsigned char* p = bytes_.data() + layout_->offset(field);
  const unsigned char blank = f.type == FieldType::String ? ' ' : 0;
  for (std::uint32_t i = 0; i < f.size; ++i)
    if (p[i] != blank) return false;
  return true;
}

void RecordBuffer::setMemo(int index, std::string_view value) {
  // clear() and append() keep the storage without the general checks of assign().
  std::string& memo = memos_[index];
  memo.clear();
  // Only the prefix that utf8Prefix allows within the memo's size is kept; longer input is cut.
  memo.append(value.data(), utf8Prefix(value, layout_->memo(index).size));
}

}  // namespace rt::store
