#include "members/procedures.h"

#include <string_view>

#include "shell/procedures.h"

namespace members {

void registerProcedures() {
  struct Entry {
    std::string_view name;
    void (*procedure)();
  };
  // The names the frame's toolbar starts the lists by.
  static constexpr Entry kLists[] = {
      {"Courses", Courses},           {"Courses2", Courses2},       {"Instructors", Instructors},
      {"Instructors2", Instructors2}, {"browseteams", browseteams}, {"browseteams2", browseteams2},
      // clang-format off
      {"BrowsesStudents", BrowsesStudents},
      {"BrowsesStudents2", BrowsesStudents2},
      // clang-format on
  };
  for (const Entry& e : kLists) shell::registerProcedure(e.name, e.procedure);
  // The names the member hubs call their reports and the statistics by, which the frame
  // starts by name too.
  static constexpr Entry kReports[] = {
      {"printstudentlist", printstudentlist},
      {"printstudentlist2", printstudentlist2},
      {"parintallcurrentstudent", parintallcurrentstudent},
      {"parintcertificate", parintcertificate},
      {"printallfollowupsallstudents", printallfollowupsallstudents},
      {"printallrecrds2", printallrecrds2},
      {"calcstats", calcstats},
      {"calcstats2", calcstats2},
  };
  for (const Entry& e : kReports) shell::registerProcedure(e.name, e.procedure);
}

}  // namespace members
