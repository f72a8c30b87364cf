// A drop list filled from a file: its rows are the records of another file in one key's
// order; choosing a row copies fields of that record into the form's record.
//
// With DEFAULTFILL 0 a fill selects the row whose file field equals the record's field of the
// first update pair and, when no row does, selects none and leaves the record as it is. The
// drop list belongs to its form's window and runs on the form's thread.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "framework/relation_manager.h"
#include "runtime/store/datafile.h"
#include "runtime/window/window.h"

namespace fw {

// A field of the file the rows come from and the field of the form's record it goes to.
struct FieldPair {
  int from = 0;
  int to = 0;
};

struct DropListSettings {
  std::string_view control;           // "?EXE:NAME"
  int key = 0;                        // the order of the rows, a key of the file
  std::span<const int> display;       // the file's fields shown, one column each
  std::span<const FieldPair> update;  // what choosing a row copies; the first pair selects
};

class DropList {
 public:
  // `from` must be among the files the form opens; `record` is the form's record buffer.
  DropList(rt::window::Window& window, const DropListSettings& settings, FileRelationManager& from,
           rt::store::RecordBuffer& record);

  int control() const { return control_; }

  // Reads the rows again and selects the record's row (none when it has no row). The file's
  // buffer and position are left as they were. A read error shows "Record Retrieval Error".
  void fill();

  // Takes an event of the window: a row chosen in the drop list reads that record and copies
  // its update fields into the form's record. True when the record changed that way, so the
  // window must show it again.
  bool takeEvent();

 private:
  // The row whose first update field equals the record's, from 1; 0 when none does.
  int rowOfRecord() const;

  rt::window::Window& window_;
  DropListSettings settings_;
  FileRelationManager& from_;
  rt::store::RecordBuffer& record_;
  int control_ = 0;
  std::vector<rt::store::Position> positions_;  // the record of each row
  std::vector<std::string> keys_;               // each row's value of the first update field
};

}  // namespace fw
