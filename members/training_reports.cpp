// The training reports: the completed and the outstanding training of the active training
// records ("active" is the record's own ORD:ACTIVE, not its member's), in member-name order,
// each with the number of lines printed.
#include "members/procedures.h"
#include "members/record_report.h"
#include "reports/crewledger002.h"
#include "windows/crewledger002.h"

namespace members {

namespace {

using dict::FileId;
namespace ord = dict::ord;
namespace progress = windows::crewledger002;
using Completed = reports::crewledger002::P70_REPORT;
using Outstanding = reports::crewledger002::P64_REPORT;

constexpr BoundField kCompletedFields[] = {
    {Completed::ORD_CUSTNUMBER, ord::CUSTNUMBER},
    {Completed::ORD_NAME, ord::NAME},
    {Completed::ORD_FOLLOWUP, ord::FOLLOWUP},
    {Completed::ORD_TRANINIG, ord::TRANINIG},
};
constexpr BoundField kOutstandingFields[] = {
    {Outstanding::ORD_NAME, ord::NAME},
    {Outstanding::ORD_TRANINIG, ord::TRANINIG},
};

constexpr RecordReportDesign kCompleted{
    .settings = fw::reportSettings<progress::P70_PROGRESSWINDOW, Completed>("printallrecrds2"),
    .opened = FileId::Customer,
    .viewed = FileId::Orders,
    .key = ord::namekey,
    .stepField = ord::NAME,
    .filter = "ORD:followup >'' and ord:active = 'Yes'",
    .fields = kCompletedFields,
};

constexpr RecordReportDesign kOutstanding{
    .settings = fw::reportSettings<progress::P64_PROGRESSWINDOW, Outstanding>(
        "printallfollowupsallstudents"),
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
