// The member reports: the member lists (all, active) by name with the number of members
// printed, and one member's completion history and certificate of completion. The hubs call
// them on their own thread; the history and the certificate print for the member the hub
// chose (ThreadData::reportMember).
#include "members/procedures.h"
#include "members/record_report.h"
#include "windows/crewledger002.h"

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
    .progressWindow = windows::crewledger002::P51_PROGRESSWINDOW::window.label,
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
    .progressWindow = windows::crewledger002::P44_PROGRESSWINDOW::window.label,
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
    .progressWindow = windows::crewledger002::P58_PROGRESSWINDOW::window.label,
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
    .progressWindow = windows::crewledger002::P38_PROGRESSWINDOW::window.label,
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
