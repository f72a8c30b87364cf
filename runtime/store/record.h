// A record buffer: the exact byte layout of one record of a file, with its memos beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/store/layout.h"

namespace rt::store {

class RecordBuffer {
 public:
  explicit RecordBuffer(const FileLayout& layout);

  const FileLayout& layout() const { return *layout_; }
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  std::uint32_t size() const { return layout_->recordSize(); }

  // Texts blank, numbers and dates zero, memos empty.
  void clear();

  // Field access by number (from 1). Text comes back as stored, blank padded.
  std::string_view text(int field) const;
  void setText(int field, std::string_view value);  // cut on a character boundary, padded
  std::int32_t number(int field) const;             // Long and Byte
  void setNumber(int field, std::int64_t value);    // Byte keeps the low 8 bits
  std::int32_t date(int field) const;               // day number, 0 = no date
  void setDate(int field, std::int32_t day);
  // True when the field is blank (text) or zero (number, date).
  bool isBlank(int field) const;

  const std::string& memo(int index) const { return memos_[index]; }
  void setMemo(int index, std::string_view value);  // cut to the memo's size
  void clearMemo(int index) { memos_[index].clear(); }
  // Exchanges a memo's text with the same memo of a buffer of the same layout, copying none.
  void swapMemo(int index, RecordBuffer& other) { memos_[index].swap(other.memos_[index]); }

  bool operator==(const RecordBuffer& other) const {
    return bytes_ == other.bytes_ && memos_ == other.memos_;
  }

 private:
  const FileLayout* layout_;
  std::vector<unsigned char> bytes_;
  std::vector<std::string> memos_;
};

}  // namespace rt::store
