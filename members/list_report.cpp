#include "members/list_report.h"

#include <string>

#include "dictionary/thread_data.h"
#include "framework/record_process.h"
#include "framework/report_controller.h"
#include "runtime/text.h"
#include "shell/procedures.h"

namespace members {

void runListReport(const ListReportDesign& d) {
  fw::FileRelationManager& file = dict::relate(d.file);
  fw::StepString step;
  fw::RecordProcess process(file, d.key, d.field, step);
  // The one field the detail prints is all the run reads of each record.
  process.setFields({d.field});
  fw::ReportController manager(d.settings, process, shell::threadSlots());
  manager.addFile(file);
  if (rt::report::Report* report = manager.report()) {
    const rt::store::RecordBuffer& record = dict::record(d.file);
    const int field = d.field;
    // The structure names the control; a missing one prints blank, so it is not an error.
    (void)report->bind(d.use,
                       [&record, field] { return std::string(rt::clip(record.text(field))); });
  }
  manager.run();
}

}  // namespace members
