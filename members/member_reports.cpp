// The member reports: the member lists (all, active) by name with the number of members
// printed, and one member's completion history and certificate of completion. The hubs call
// them on their own thread; the history and the certificate print for the member the hub
// chose (ThreadData::reportMember).
#include "members/procedures.h"
#include "members/record_report.h"

namespace members {

namespace {

using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;

constexpr int kMemberFields[] = {cus::ACTIVEMEMBER, cus::COMPANY};
constexpr int kHistoryFields[] = {ord::CUSTNUMBER, ord::FOLLOWUP, ord::TRANINIG};
constexpr int kCertificateFields[] = {ord::NAME, ord::INSTRUCTOR, ord::CUSTNUMBER, ord::FOLLOWUP,
                                      ord::TRANINIG};

constexpr RecordReportDesign kMemberList{
    .procedure = "printstudentlist",
    .progressWindow = "P51$PROGRESSWINDOW",
    .report = "P51$REPORT",
    .opened = FileId::Customer,
    .viewed = FileId::Customer,
    .key = cus::KeyFullName,
    .stepField = cus::LASTNAME,
    .fields = kMemberFields,
    .memberName = true,
};

constexpr RecordReportDesign kActiveMemberList{
    .procedure = "printstudentlist2",
    .progressWindow = "P44$PROGRESSWINDOW",
    .report = "P44$REPORT",
    .opened = FileId::Customer,
    .viewed = FileId::Customer,
    .key = cus::KeyFullName,
    .stepField = cus::LASTNAME,
    .filter = "CUS:Activemember = 'Yes'",
    .fields = kMemberFields,
    .memberName = true,
};

constexpr RecordReportDesign kHistory{
    .procedure = "parintallcurrentstudent",
    .progressWindow = "P58$PROGRESSWINDOW",
    .report = "P58$EPORT",
    .opened = FileId::Orders,
    .viewed = FileId::Orders,
    .key = ord::keycustomer,
    .stepField = ord::FOLLOWUP,
    .step = StepKind::Date,
    .forMember = true,
    .fields = kHistoryFields,
};

constexpr RecordReportDesign kCertificate{
    .procedure = "parintcertificate",
    .progressWindow = "P38$PROGRESSWINDOW",
    .report = "P38$EPORT",
    .opened = FileId::Orders,
    .viewed = FileId::Orders,
    .key = ord::keycustomer,
    .stepField = ord::FOLLOWUP,
    .step = StepKind::Date,
    .filter = "ORD:followup >''",
    .forMember = true,
    .fields = kCertificateFields,
};

}  // namespace

void printstudentlist() { runRecordReport(kMemberList); }
void printstudentlist2() { runRecordReport(kActiveMemberList); }
void parintallcurrentstudent() { runRecordReport(kHistory); }
void parintcertificate() { runRecordReport(kCertificate); }

}  // namespace members
