// The Excel buttons of the members' windows: the course list's, and the member hub's two (its
// member list and its training list), each a row of the export recipe (sheet_export/list_export.h).
#pragma once

#include "sheet_export/list_export.h"

namespace members {

inline constexpr sheet::ListExportRow kExportCourses{.name = "Courses",
                                                     .dark = "Courses",
                                                     .light = "Courses2",
                                                     .button = "?BUTTON2",
                                                     .buttonControl = 10,
                                                     .sheet = "Courses",
                                                     .sheetFirst = true,
                                                     .list = "?BROWSE:1",
                                                     .listControl = 1};
inline constexpr sheet::ListExportRow kExportStudents{.name = "Students",
                                                      .dark = "BrowsesStudents",
                                                      .light = "BrowsesStudents2",
                                                      .button = "?BUTTON2",
                                                      .buttonControl = 10,
                                                      .sheet = "Students",
                                                      .sheetFirst = true,
                                                      .list = "?LIST:2",
                                                      .listControl = 1,
                                                      .disconnect = true};
inline constexpr sheet::ListExportRow kExportTraining{.name = "Training",
                                                      .dark = "BrowsesStudents",
                                                      .light = "BrowsesStudents2",
                                                      .button = "?BUTTON2:2",
                                                      .buttonControl = 14,
                                                      .sheet = "Training",
                                                      .list = "?LIST1",
                                                      .listControl = 2,
                                                      .dates = {{{3, "dd", "mmm", "yyyy"}}},
                                                      .dateCount = 1,
                                                      .headerSize = 11,
                                                      .disconnect = true};

static_assert(sheet::wellFormed(kExportCourses) && sheet::wellFormed(kExportStudents) &&
              sheet::wellFormed(kExportTraining));

}  // namespace members
