// A short text that many cells hold alike: a number format, a font's name, a font's size.
// Each distinct text is kept once, for the life of the process, and a cell holds only a
// pointer to it: a cell stays small, copying the text is a pointer copy, and two are equal
// exactly when they point to the same text.
//
// Contract: any thread may make, copy, compare and read one. Making one from characters looks
// the text up in a process-wide table under that table's own mutex (taken by nothing else);
// copying, comparing and reading take no lock, as a kept text never changes or goes away.
// The table only grows: it holds the few formats and fonts the exports name.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace sheet {

class SharedText {
 public:
  SharedText();  // the empty text
  SharedText(std::string_view text);
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  const char* c_str() const { return text_->c_str(); }
  bool empty() const { return text_->empty(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const SharedText& a, const char* b) { return *a.text_ == b; }
  // An order of identity, for keys made of looks; not the texts' alphabetical order.
  friend bool operator<(const SharedText& a, const SharedText& b) {
    return std::less<const std::string*>{}(a.text_, b.text_);
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) {
    return out << *t.text_;
  }

 private:
  const std::string* text_;
};

}  // namespace sheet
