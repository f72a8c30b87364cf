// The training reports: the completed and the outstanding training of the active training
// records ("active" is the record's own ORD:ACTIVE, not its member's), in member-name order,
// each with the number of lines printed.
#include "members/procedures.h"
#include "members/record_report.h"
#include "windows/crewledger002.h"

namespace members {

namespace {

using dict::FileId;
namespace ord = dict::ord;

constexpr int kCompletedFields[] = {ord::CUSTNUMBER, ord::NAME, ord::FOLLOWUP, ord::TRANINIG};
constexpr int kOutstandingFields[] = {ord::NAME, ord::TRANINIG};

constexpr RecordReportDesign kCompleted{
    .procedure = "printallrecrds2",
    .progressWindow = windows::crewledger002::P70_PROGRESSWINDOW::window.label,
    .report = "P70$REPORT",
    .opened = FileId::Customer,
    .viewed = FileId::Orders,
    .key = ord::namekey,
    .stepField = ord::NAME,
    .filter = "ORD:followup >'' and ord:active = 'Yes'",
    .fields = kCompletedFields,
};

constexpr RecordReportDesign kOutstanding{
    .procedure = "printallfollowupsallstudents",
    .progressWindow = windows::crewledger002::P64_PROGRESSWINDOW::window.label,
    .report = "P64$REPORT",
    .opened = FileId::Customer,
    .viewed = FileId::Orders,
    .key = ord::namekey,
    .stepField = ord::NAME,
    .filter = "ORD:followup = '' and ord:active = 'Yes'",
    .fields = kOutstandingFields,
};

}  // namespace

void printallrecrds2() { runRecordReport(kCompleted); }
void printallfollowupsallstudents() { runRecordReport(kOutstanding); }

}  // namespace members
