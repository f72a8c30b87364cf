#include "dictionary/rules.h"

#include <vector>

#include "dictionary/thread_data.h"
#include "framework/error_manager.h"
#include "runtime/clock.h"

namespace dict {

namespace {

// A training record's member number must be 0 or belong to a member. The look-up leaves the
// thread's member record and position as they were.
fw::Result checkTrainingField(int field, bool report) {
  if (field != ord::CUSTNUMBER) return fw::kDone;
  fw::errorManager().setFieldText(kMemberNumberFieldText);
  const std::int32_t number = record(FileId::Orders).number(ord::CUSTNUMBER);
  if (number == 0) return fw::kDone;
  fw::FileAccessManager& members = access(FileId::Customer);
  const auto saved = members.saveFile();
  members.buffer().setNumber(cus::CUSTNUMBER, number);
  const fw::Result found = members.tryFetch(cus::KeyCustNumber);
  members.restoreFile(saved);
  if (found == fw::kDone) return fw::kDone;
  if (report) access(FileId::Orders).throwMessage(fw::Msg::kFieldNotFound, "Customer");
  return fw::kFailed;
}

struct RelationRow {
  FileId file;
  const char* name;  // null for a back reference
  FileId related;
  int key;
  std::vector<std::pair<int, int>> links;
  fw::RelationMode onDelete;
};

// Every relation, in the order each file registers its own.
const std::vector<RelationRow>& relationTable() {
  using fw::RelationMode;
  static const std::vector<RelationRow> rows = {
      {FileId::Teams,
       "TeamMembers",
       FileId::Customer,
       cus::yeamskey,
       {{tea::TEAMS, cus::TEAM}},
       RelationMode::None},
      {FileId::Teams,
       "TeamExercises",
       FileId::Exercise,
       exe::teamkey,
       {{tea::TEAMS, exe::TEAM}},
       RelationMode::None},
      {FileId::Patic, nullptr, FileId::Customer, -1, {}, RelationMode::None},
      {FileId::Exercise, nullptr, FileId::Teams, -1, {}, RelationMode::None},
      {FileId::Employee, nullptr, FileId::Orders, -1, {}, RelationMode::None},
      {FileId::Customer,
       "MemberTraining",
       FileId::Orders,
       ord::KeyCustOrderNumber,
       {{cus::CUSTNUMBER, ord::CUSTNUMBER}},
       RelationMode::Restrict},
      {FileId::Customer,
       "MemberParticipations",
       FileId::Patic,
       pat::keycustnumber,
       {{cus::CUSTNUMBER, pat::CUSNUMBER}},
       // A deleted member's number may be given again: the participations keep the names and
       // lose the number, so that the next member never inherits them.
       RelationMode::Clear},
      {FileId::Customer, nullptr, FileId::Teams, -1, {}, RelationMode::None},
      {FileId::Orders, nullptr, FileId::Customer, -1, {}, RelationMode::None},
      {FileId::Orders,
       "TrainingInstructor",
       FileId::Employee,
       emp::keyname,
       {{ord::INSTRUCTOR, emp::NAME}},
       RelationMode::None},
  };
  return rows;
}

}  // namespace

fw::FileRules rulesOf(FileId id) {
  fw::FileRules rules;
  if (id == FileId::Customer) {
    rules.defaults = [](rt::store::RecordBuffer& r) { r.setText(cus::POTENCIAL, "2"); };
  } else if (id == FileId::Orders) {
    rules.defaults = [](rt::store::RecordBuffer& r) {
      r.setText(ord::FOLLOWUPCOMPLETE, "No");
      r.setNumber(ord::ORDERDATE, rt::today());
    };
    rules.checkField = checkTrainingField;
  }
  return rules;
}

void registerRelations(FileId id, fw::FileRelationManager& manager) {
  for (const auto& row : relationTable()) {
    if (row.file != id) continue;
    fw::FileRelationManager& related = relate(row.related);
    if (row.name == nullptr) {
      manager.addBackReference(related);
      continue;
    }
    fw::Relation r;
    r.name = row.name;
    r.related = &related;
    r.onDelete = row.onDelete;
    r.key = row.key;
    r.links = row.links;
    manager.addRelation(std::move(r));
  }
}

}  // namespace dict
