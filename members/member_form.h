// The member form: adds, changes or deletes one member (a Customer record) for the member hub,
// on the hub's thread. The dark and the light scheme are one form over a table of their
// differences: names, window structures, and whether OK carries the member's display name and
// active flag into the member's training records.
#pragma once

#include <string_view>

namespace members {

struct MemberFormScheme {
  std::string_view procedure;  // "UpdateStudents", as the INI file and %Procedure spell it
  std::string_view module;
  std::string_view label;
  // OK rewrites ORD:NAME and ORD:ACTIVE of the member's training records, in the transaction
  // of the member's own change: both are written or neither.
  bool carriesToTraining = false;
};

// Runs the form of `scheme` for the request its caller left on the thread.
void runMemberForm(const MemberFormScheme& scheme);

}  // namespace members
