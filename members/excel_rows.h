// The Excel buttons of the members' windows: the course list's, and the member hub's two (its
// member list and its training list), each a row of the export recipe (sheet_export/list_export.h).
#pragma once

#include "runtime/window/typed.h"
#include "sheet_export/list_export.h"
#include "windows/crewledger001.h"
#include "windows/crewledger002.h"
#include "windows/crewledger004.h"
#include "windows/crewledger005.h"

namespace members {

// The course list's button and list are named through the light list window, so the same names
// work in both schemes; the dark and light names are the list procedures that courses.cpp checks
// against.
inline constexpr sheet::ListExportRow kExportCourses{
    .name = "Courses",
    .dark = "Courses",
    .light = "Courses2",
    .button = rt::window::sharedBy<windows::crewledger005::P27_QUICKWINDOW>(
        windows::crewledger001::P9_QUICKWINDOW::BUTTON2),
    .buttonControl = 10,
    .sheet = "Courses",
    .sheetFirst = true,
    .list = rt::window::sharedBy<windows::crewledger005::P27_QUICKWINDOW>(
        windows::crewledger001::P9_QUICKWINDOW::BROWSE_1),
    .listControl = 1};
// The member hub's two rows share one window, so their buttons and lists must differ: here BUTTON2
// and LIST_2. The hub's exportOf looks up the clicked control among the rows' buttons.
inline constexpr sheet::ListExportRow kExportStudents{
    .name = "Students",
    .dark = "BrowsesStudents",
    .light = "BrowsesStudents2",
    .button = rt::window::sharedBy<windows::crewledger004::P53_QUICKWINDOW>(
        windows::crewledger002::P10_QUICKWINDOW::BUTTON2),
    .buttonControl = 10,
    .sheet = "Students",
    .sheetFirst = true,
    .list = rt::window::sharedBy<windows::crewledger004::P53_QUICKWINDOW>(
        windows::crewledger002::P10_QUICKWINDOW::LIST_2),
    .listControl = 1,
    .disconnect = true};
// The training row differs from the member row in its button and list (BUTTON2_2, LIST1) and in
// having one dates entry, which dateCount 1 counts.
inline constexpr sheet::ListExportRow kExportTraining{
    .name = "Training",
    .dark = "BrowsesStudents",
    .light = "BrowsesStudents2",
    .button = rt::window::sharedBy<windows::crewledger004::P53_QUICKWINDOW>(
        windows::crewledger002::P10_QUICKWINDOW::BUTTON2_2),
    .buttonControl = 14,
    .sheet = "Training",
    .list = rt::window::sharedBy<windows::crewledger004::P53_QUICKWINDOW>(
        windows::crewledger002::P10_QUICKWINDOW::LIST1),
    .listControl = 2,
    .dates = {{{3, "dd", "mmm", "yyyy"}}},
    .dateCount = 1,
    .headerSize = 11,
    .disconnect = true};

// All three rows are checked while compiling, so a malformed row stops the build.
static_assert(sheet::wellFormed(kExportCourses) && sheet::wellFormed(kExportStudents) &&
              sheet::wellFormed(kExportTraining));

}  // namespace members
