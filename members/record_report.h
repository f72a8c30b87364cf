// A record report of the members' subsystem: one view of the members or of the training
// records in a key's order, limited by a filter and, for the one-member reports, by the member
// number, one detail line per record, measured by a text or a date step. The member lists, a
// member's completion history and certificate, and the training completed and not completed
// are each one such report; they differ only in their design table.
//
// Every report runs on its caller's thread, reads that thread's record buffers and leaves its
// response in threadResponse.
#pragma once

#include <span>
#include <string_view>

#include "dictionary/files.h"
#include "framework/report_controller.h"

namespace members {

enum class StepKind { Text, Date };

// A field of the viewed file and the report's name it is bound to (the report's controls of
// that name, or its group break).
struct BoundField {
  std::string_view use;  // Report::ORD_NAME
  int field = 0;
};

struct RecordReportDesign {
  fw::ReportSettings settings;  // fw::reportSettings<Progress, Report>("procedure")
  dict::FileId opened;          // opened with its related files, forced
  dict::FileId viewed;          // the view's file
  int key = 0;
  int stepField = 0;
  StepKind step = StepKind::Text;
  std::string_view filter = {};  // empty: none
  // The view is limited to the member the thread's hub chose (ThreadData::reportMember) on
  // the key's first component; with none, nothing prints.
  bool forMember = false;
  std::span<const BoundField> fields = {};
  // The report's name the member's name as "Last, First" is bound to (the member lists');
  // empty: none.
  std::string_view memberName = {};
};

// Runs the report on the calling thread until its preview closes; the response is left in
// threadResponse.
void runRecordReport(const RecordReportDesign& design);

}  // namespace members
