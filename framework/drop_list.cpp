/*
 * Fills a window's drop list from the records of another file in one key's order, and copies
 * fields of a chosen record into the form's record. fill() walks a view over the file, keeping
 * each row's record position and its value of the first update field, then puts the file's buffer
 * and position back. takeEvent() rereads the selected row's record by that position and copies
 * each update pair by field type. Selection relies on what the last fill gathered, so fill() must
 * run before takeEvent() can take a row. Both shown cells and compared keys come from shownValue,
 * so a date or number compares as its shown text.
 */
#include "framework/drop_list.h"

#include <memory>
#include <string>

#include "runtime/picture.h"
#include "runtime/store/view.h"
#include "runtime/text.h"

namespace fw {

using rt::store::FieldType;
using rt::store::RecordBuffer;

namespace {

// A field as a drop list shows it and compares it: text without trailing blanks, numbers
// whole, dates as mm/dd/yyyy.
std::string shownValue(const RecordBuffer& record, int field) {
  switch (record.layout().field(field).type) {
    case FieldType::String:
      return std::string(rt::clip(record.text(field)));
    case FieldType::Date: {
      // Parsed once, on first use, and shared by every later call.
      static const auto picture = rt::Picture::parse("d2");
      return rt::format(*picture, static_cast<double>(record.date(field)));
    }
    case FieldType::Long:
    case FieldType::Byte:
      break;
  }
  // Long and Byte fields fall through to here and compare as whole-number text, 42 as "42".
  return std::to_string(record.number(field));
}

}  // namespace

DropList::DropList(rt::window::Window& window, const DropListSettings& settings,
                   FileRelationManager& from, RecordBuffer& record)
    : window_(window),
      settings_(settings),
      from_(from),
      record_(record),
      control_(window.control(settings.control)) {}

void DropList::fill() {
  FileAccessManager& access = from_.access();
  // Without the control on the window (id 0) or a usable file nothing is read, and the rows of the
  // last fill stay.
  if (control_ == 0 || access.use() != kDone) return;
  rt::store::DataFile& file = access.file();
  // Saved so that walking the view leaves the file's buffer and position as the form had them.
  const rt::store::DataFile::State saved = file.saveState();
  auto rows = std::make_shared<rt::window::ListRows>();
  // Rebuilt in step with the rows: index i of positions_ and keys_ belongs to row i + 1.
  positions_.clear();
  keys_.clear();
  rt::store::View view(file);
  view.setOrder(settings_.key);
  rt::store::ErrorCode code = view.open();
  if (code == rt::store::kNoError) {
    view.setStart();
    while ((code = view.next()) == rt::store::kNoError) {
      std::vector<std::string> cells;
      for (int field : settings_.display) cells.push_back(shownValue(file.buffer(), field));
      rows->cells.push_back(std::move(cells));
      positions_.push_back(view.position().primary);
      // With no update pairs every key is empty, and rowOfRecord answers 0 anyway.
      keys_.push_back(settings_.update.empty()
                          ? std::string()
                          : shownValue(file.buffer(), settings_.update.front().from));
    }
  }
  const rt::store::FileError error = view.lastError();
  view.close();
  file.restoreState(saved);
  // The walk ends normally with kRecordNotAvailable; any other code, from open() or next(), is
  // reported with the view's last error, after the file's state is back.
  if (code != rt::store::kRecordNotAvailable) access.throwError(Msg::kRetrievalError, error);

  rt::window::ControlState& state = window_.state(control_);
  state.rows = std::move(rows);
  // Rows count from 1; 0 selects none.
  state.selected = rowOfRecord();
  // With no row of its own the record keeps its value, and the drop list shows it.
  if (state.selected > 0 && !state.rows->cells[state.selected - 1].empty())
    state.value = state.rows->cells[state.selected - 1].front();
  else if (!settings_.update.empty())
    state.value = shownValue(record_, settings_.update.front().to);
}

int DropList::rowOfRecord() const {
  if (settings_.update.empty()) return 0;
  const std::string wanted = shownValue(record_, settings_.update.front().to);
  // With duplicate values the first row holding the value is selected.
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == wanted) return static_cast<int>(i) + 1;
  return 0;
}

bool DropList::takeEvent() {
  // Any other event, or one on another control, is left to the window's other handlers.
  if (control_ == 0 || window_.field() != control_ || window_.event() != rt::window::NewSelection)
    return false;
  const int row = window_.state(control_).selected;
  // No selection (0) or one outside the rows of the last fill changes nothing.
  if (row < 1 || row > static_cast<int>(positions_.size())) return false;
  FileAccessManager& access = from_.access();
  if (access.use() != kDone) return false;
  rt::store::DataFile& file = access.file();
  // Unlike fill(), this leaves the file's buffer on the chosen record.
  if (file.getPosition(positions_[row - 1]) != rt::store::kNoError) {
    // Gone since the fill: say so, and show what the file holds now.
    access.throwMessage(Msg::kRetrievalError);
    fill();
    return false;
  }
  const RecordBuffer& chosen = file.buffer();
  for (const FieldPair& pair : settings_.update) {
    // Each pair is copied with the setter matching the source field's type.
    switch (chosen.layout().field(pair.from).type) {
      case FieldType::String:
        record_.setText(pair.to, chosen.text(pair.from));
        break;
      case FieldType::Date:
        record_.setDate(pair.to, chosen.date(pair.from));
        break;
      case FieldType::Long:
      case FieldType::Byte:
        record_.setNumber(pair.to, chosen.number(pair.from));
        break;
    }
  }
  return true;
}

}  // namespace fw
