#include "members/member_form.h"

#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/form_manager.h"
#include "runtime/store/view.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger002.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

// The member form may be made smaller than designed: its controls scale with it.
constexpr fw::ResizeSettings kMemberFormLeast{
    .strategy = fw::ResizeStrategy::kScale, .minimumWidth = 214, .minimumHeight = 188};

namespace cus = dict::cus;
namespace ord = dict::ord;
namespace rw = rt::window;
using dict::FileId;
using Dark = windows::crewledger002::P1_QUICKWINDOW;
using Light = windows::crewledger004::P69_QUICKWINDOW;

// The use name of a control of the form, which the light form has too.
consteval std::string_view form(rw::ControlRef control) { return rw::sharedBy<Light>(control); }

// The entries, option and text box bound to the member's record; all of them answer the
// history key (the notes have no field to recall, so it does nothing there).
constexpr fw::FormField kFields[] = {
    {form(Dark::CUS_COMPANY), cus::COMPANY, -1, true},
    {form(Dark::CUS_FIRSTNAME), cus::FIRSTNAME, -1, true},
    {form(Dark::CUS_LASTNAME), cus::LASTNAME, -1, true},
    {form(Dark::CUS_ADDRESS1), cus::ADDRESS1, -1, true},
    {form(Dark::CUS_ADDRESS2), cus::ADDRESS2, -1, true},
    {form(Dark::CUS_CITY), cus::CITY, -1, true},
    {form(Dark::CUS_STATE), cus::STATE, -1, true},
    {form(Dark::CUS_ZIPCODE), cus::ZIPCODE, -1, true},
    {form(Dark::CUS_COUNTRY_3), cus::COUNTRY, -1, true},
    {form(Dark::CUS_PHONENUMBER), cus::PHONENUMBER, -1, true},
    {form(Dark::CUS_PHONENUMBER_COPY), cus::PHONENUMBER_COPY, -1, true},
    {form(Dark::CUS_EMAIL_2), cus::EMAIL, -1, true},
    {form(Dark::CUS_WEB_2), cus::WEB, -1, true},
    {form(Dark::CUS_EXTENSION), cus::EXTENSION, -1, true},
    {form(Dark::CUS_EXTENSION_COPY), cus::EXTENSION_COPY, -1, true},
    {form(Dark::CUS_PHONETYPE), cus::PHONETYPE, -1, true},
    {form(Dark::CUS_PHONETYPE_COPY), cus::PHONETYPE_COPY, -1, true},
    {form(Dark::CUS_NOTES), 0, cus::NOTES_MEMO, true},
    {form(Dark::CUS_ACTIVEMEMBER_3), cus::ACTIVEMEMBER, -1, true},
    {form(Dark::CUS_TEAM), cus::TEAM, -1, true},
    {form(Dark::CUS_CURRENTPOSITION), cus::CURRENTPOSITION, -1, true},
};

// The position and team drop lists: choosing a row copies its name into the member's field
// (CUS:TEAM keeps its first 12 characters).
constexpr int kPositionShown[] = {dict::cou1::COURSES};
constexpr fw::FieldPair kPositionCopied[] = {{dict::cou1::COURSES, cus::CURRENTPOSITION}};
constexpr int kTeamShown[] = {dict::tea::TEAMS};
constexpr fw::FieldPair kTeamCopied[] = {{dict::tea::TEAMS, cus::TEAM}};
constexpr fw::DropListSettings kPositionList{form(Dark::COU1_COURSES), dict::cou1::keycourses,
                                             kPositionShown, kPositionCopied};
constexpr fw::DropListSettings kTeamList{form(Dark::TEA_TEAMS), dict::tea::teamkey, kTeamShown,
                                         kTeamCopied};

constexpr int kTrainingTimeout = fw::FileRelationManager::kTransactionTimeout;

class MemberForm : public fw::FormController {
 public:
  MemberForm(const fw::FormSettings& settings, const MemberFormScheme& scheme)
      : FormController(settings, dict::relate(FileId::Customer), shell::threadSlots()),
        scheme_(scheme) {
    dict::relate(FileId::Customer).setForcingOpen();
    addDropList(kTeamList, dict::relate(FileId::Teams));
    addDropList(kPositionList, dict::relate(FileId::Courses));
  }

 protected:
  // A new member's number was reserved just now, so no training record carries it yet: only
  // a change has names and flags to carry.
  fw::Result writeChange() override {
    if (!scheme_.carriesToTraining) return FormController::writeChange();
    fw::FileAccessManager& orders = dict::access(FileId::Orders);
    rt::store::DataFile& file = orders.file();
    const fw::Result written =
        primary.change(/*fromForm=*/true, [this] { return rewriteTraining(); });
    if (written != fw::kDone) {
      if (file.inTransaction()) file.rollback();
      return written;
    }
    // The member stands; its training records follow it.
    if (file.inTransaction() && file.commit() != rt::store::kNoError) {
      orders.throwMessage(fw::Msg::kRecordNotUpdated);
      return fw::kFailed;
    }
    return fw::kDone;
  }

 private:
  // Inside the member's transaction: ORD:NAME ("Last, First") and ORD:ACTIVE of each of the
  // member's training records, in a transaction of the training file that the caller commits
  // after the member's. A failed write has shown its message and rolls this one back.
  fw::Result rewriteTraining() {
    fw::FileAccessManager& orders = dict::access(FileId::Orders);
    if (orders.use() != fw::kDone) return fw::kFailed;
    rt::store::DataFile& file = orders.file();
    const rt::store::DataFile::State before = file.saveState();
    const rt::store::RecordBuffer& member = record();
    const std::string name = std::string(rt::clip(member.text(cus::LASTNAME))) + ", " +
                             std::string(rt::clip(member.text(cus::FIRSTNAME)));
    const std::int32_t number = member.number(cus::CUSTNUMBER);

    // The training records are found inside the transaction, so that one saved meanwhile
    // is not left with the old name.
    if (file.begin(kTrainingTimeout) != rt::store::kNoError) {
      file.restoreState(before);
      orders.throwMessage(fw::Msg::kTransactionCancelled);
      return fw::kFailed;
    }
    std::vector<rt::store::Position> records;
    {
      rt::store::View view(file);
      view.setOrder(ord::keycustomer);
      rt::store::ErrorCode code =
          view.setFilter("(ORD:CustNumber = CUS:CustNumber)", dict::threadData().scope);
      if (code == rt::store::kNoError) code = view.open();
      if (code == rt::store::kNoError) {
        view.setStart();
        while ((code = view.next()) == rt::store::kNoError)
          if (file.buffer().number(ord::CUSTNUMBER) == number)
            records.push_back(view.position().primary);
      }
      const rt::store::FileError error = view.lastError();
      view.close();
      if (code != rt::store::kRecordNotAvailable) {
        file.rollback();
        file.restoreState(before);
        orders.throwError(fw::Msg::kRecordNotUpdated, error);
        return fw::kFailed;
      }
    }
    for (rt::store::Position pos : records) {
      fw::Result result = fw::kFailed;
      if (file.getPosition(pos) == rt::store::kNoError) {
        file.buffer().setText(ord::ACTIVE, member.text(cus::ACTIVEMEMBER));
        file.buffer().setText(ord::NAME, name);
        result = orders.update(/*showMessages=*/true);
      } else {
        orders.throwMessage(fw::Msg::kRecordNotUpdated);
      }
      if (result != fw::kDone) {
        file.rollback();
        file.restoreState(before);
        return fw::kFailed;
      }
    }
    file.restoreState(before);
    return fw::kDone;
  }

  const MemberFormScheme& scheme_;
};

}  // namespace

void runMemberForm(const MemberFormScheme& scheme) {
  const fw::FormSettings settings{
      .procedure = scheme.procedure,
      .module = scheme.module,
      .label = scheme.label,
      .captions = fw::kMemberCaptions,
      .insertAction = fw::InsertAction::kAskAnother,
      .cancelAction = fw::CancelAction::kAskSave,
      .historyKey = fw::kHistoryKeyCtrlQuote,
      .fields = kFields,
      .calendars = {},
      .viewDisabled = {},
      .okControl = form(Dark::OK),
      .cancelControl = form(Dark::CANCEL),
      .resize = kMemberFormLeast,
  };
  MemberForm form(settings, scheme);
  form.run();
}

}  // namespace members
