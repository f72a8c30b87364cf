#include "members/record_report.h"

#include <memory>
#include <string>

#include "dictionary/thread_data.h"
#include "framework/record_process.h"
#include "framework/report_controller.h"
#include "runtime/store/schema.h"
#include "runtime/text.h"
#include "shell/procedures.h"

namespace members {

namespace {

namespace rs = rt::store;

constexpr std::size_t kMemberNameWidth = 60;

// A field's value as the report engine takes it: a text without its trailing blanks, a date or
// a number as its number.
rt::report::Report::Value boundValue(const rs::RecordBuffer& record, int field) {
  switch (record.layout().field(field).type) {
    case rs::FieldType::String:
      return [&record, field] { return std::string(rt::clip(record.text(field))); };
    case rs::FieldType::Date:
      return [&record, field] { return std::to_string(record.date(field)); };
    default:
      return [&record, field] { return std::to_string(record.number(field)); };
  }
}

// "Last, First": each part without its trailing blanks, cut to the 60 characters the report's
// text holds. A member with no first name is "Last, ".
std::string memberName(const rs::RecordBuffer& member) {
  std::string name(rt::clip(member.text(dict::cus::LASTNAME)));
  name += ", ";
  name += rt::clip(member.text(dict::cus::FIRSTNAME));
  name.resize(rt::utf8Prefix(name, kMemberNameWidth));
  return name;
}

// Limits the view to one member on the key's first component. Member numbers start at 1, so
// with no member chosen (0) the range is empty and the report says "No Records" rather than
// print the training records that belong to no member.
void limitToMember(rs::View& view, std::int32_t member) {
  const rs::OrderValue low = static_cast<sqlite3_int64>(member == 0 ? 1 : member);
  const rs::OrderValue high = static_cast<sqlite3_int64>(member);
  view.setRange({{0, low, high}});
}

}  // namespace

void runRecordReport(const RecordReportDesign& d) {
  fw::FileRelationManager& opened = dict::relate(d.opened);
  opened.setForcingOpen();
  fw::FileRelationManager& viewed = dict::relate(d.viewed);
  fw::StepString textStep;
  fw::StepNumeric dateStep;
  fw::ThumbStep& step = d.step == StepKind::Text ? static_cast<fw::ThumbStep&>(textStep) : dateStep;
  fw::RecordProcess process(viewed, d.key, d.stepField, step);
  fw::ReportController manager(d.settings, process, shell::threadSlots());
  manager.addFile(opened);
  if (!d.filter.empty() &&
      process.view().setFilter(d.filter, dict::threadData().scope) != rs::kNoError) {
    // A filter of our own that does not compile is a fault of the program, told as the view's.
    viewed.access().throwError(fw::Msg::kViewOpenError, process.view().lastError());
    dict::threadData().threadResponse = fw::kRequestCancelled;
    return;
  }
  if (d.forMember) limitToMember(process.view(), dict::threadData().reportMember);
  if (rt::report::Report* report = manager.report()) {
    const rs::RecordBuffer& record = dict::record(d.viewed);
    // The names are the report's own (typed), so each binds.
    for (const BoundField& f : d.fields) (void)report->bind(f.use, boundValue(record, f.field));
    if (!d.memberName.empty())
      (void)report->bind(d.memberName, [&record] { return memberName(record); });
  }
  manager.run();
}

}  // namespace members
