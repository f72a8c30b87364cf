#include "sheet_export/shared_text.h"

#include <mutex>
#include <set>

namespace sheet {
namespace {

struct TextTable {
  std::mutex mutex;                          // guards texts
  std::set<std::string, std::less<>> texts;  // a node never moves, so pointers to it stay
};

// Never destroyed: a cell in a static object may still read its texts at exit.
TextTable& table() {
  static TextTable* t = new TextTable;
  return *t;
}

const std::string* kept(std::string_view text) {
  TextTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.texts.find(text);
  if (it == t.texts.end()) it = t.texts.emplace(text).first;
  return &*it;
}

}  // namespace

SharedText::SharedText() {
  static const std::string* const empty = kept({});
  text_ = empty;
}

SharedText::SharedText(std::string_view text) : text_(kept(text)) {}

}  // namespace sheet
