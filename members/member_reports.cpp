// The member reports: the member lists (all, active) by name with the number of members
// printed, and one member's completion history and certificate of completion. The hubs call
// them on their own thread; the history and the certificate print for the member the hub
// chose (ThreadData::reportMember).
#include "members/procedures.h"
#include "members/record_report.h"
#include "reports/crewledger002.h"
#include "windows/crewledger002.h"

namespace members {

namespace {

namespace rr = rt::report;
using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;
namespace progress = windows::crewledger002;
using MemberList = reports::crewledger002::P51_REPORT;
using ActiveMemberList = reports::crewledger002::P44_REPORT;
using History = reports::crewledger002::P58_EPORT;
using Certificate = reports::crewledger002::P38_EPORT;

// The two member lists print the same.
constexpr BoundField kMemberFields[] = {
    {rr::sharedBy<ActiveMemberList>(MemberList::CUS_ACTIVEMEMBER), cus::ACTIVEMEMBER},
    {rr::sharedBy<ActiveMemberList>(MemberList::CUS_COMPANY), cus::COMPANY},
};
// Both member lists bind this column by the same name; runRecordReport fills it as "Last, First"
// from the member record, cut to 60 characters.
constexpr std::string_view kMemberName = rr::sharedBy<ActiveMemberList>(MemberList::LOC_NAME);
// The history binds only these three training fields and sets no member name, so runRecordReport
// binds no name column for it.
constexpr BoundField kHistoryFields[] = {
    {History::ORD_CUSTNUMBER, ord::CUSTNUMBER},
    {History::ORD_FOLLOWUP, ord::FOLLOWUP},
    {History::ORD_TRANINIG, ord::TRANINIG},
};
// The certificate binds the same three fields as the history, plus the record's name and
// instructor.
constexpr BoundField kCertificateFields[] = {
    {Certificate::ORD_NAME, ord::NAME},
    {Certificate::ORD_INSTRUCTOR, ord::INSTRUCTOR},
    {Certificate::ORD_CUSTNUMBER, ord::CUSTNUMBER},
    {Certificate::ORD_FOLLOWUP, ord::FOLLOWUP},
    {Certificate::ORD_TRANINIG, ord::TRANINIG},
};

// This design sets no filter, so runRecordReport skips filtering and prints every member in
// full-name key order, with progress stepping on the last name.
constexpr RecordReportDesign kMemberList{
    .settings = fw::reportSettings<progress::P51_PROGRESSWINDOW, MemberList>("printstudentlist"),
    .opened = FileId::Customer,
    .viewed = FileId::Customer,
    .key = cus::KeyFullName,
    .stepField = cus::LASTNAME,
    .fields = kMemberFields,
    .memberName = kMemberName,
};

// This is the member list again with a filter that keeps members whose active flag is 'Yes'. If
// that filter fails to compile, the view's error is raised and threadResponse is set to
// kRequestCancelled.
constexpr RecordReportDesign kActiveMemberList{
    .settings =
        fw::reportSettings<progress::P44_PROGRESSWINDOW, ActiveMemberList>("printstudentlist2"),
    .opened = FileId::Customer,
    .viewed = FileId::Customer,
    .key = cus::KeyFullName,
    .stepField = cus::LASTNAME,
    .filter = "CUS:Activemember = 'Yes'",
    .fields = kMemberFields,
    .memberName = kMemberName,
};

// forMember limits keycustomer's first component to ThreadData::reportMember. With member 0 the
// range is 1..0, so the report prints nothing. Progress steps by follow-up date.
constexpr RecordReportDesign kHistory{
    .settings =
        fw::reportSettings<progress::P58_PROGRESSWINDOW, History>("parintallcurrentstudent"),
    .opened = FileId::Orders,
    .viewed = FileId::Orders,
    .key = ord::keycustomer,
    .stepField = ord::FOLLOWUP,
    .step = StepKind::Date,
    .forMember = true,
    .fields = kHistoryFields,
};

// This is the history with an added filter that keeps only records whose follow-up is greater than
// empty text.
constexpr RecordReportDesign kCertificate{
    .settings = fw::reportSettings<progress::P38_PROGRESSWINDOW, Certificate>("parintcertificate"),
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

// Each procedure runs its design on the calling thread, so it uses that thread's record buffers
// and selection.
void printstudentlist() { runRecordReport(kMemberList); }
void printstudentlist2() { runRecordReport(kActiveMemberList); }
void parintallcurrentstudent() { runRecordReport(kHistory); }
void parintcertificate() { runRecordReport(kCertificate); }

}  // namespace members
