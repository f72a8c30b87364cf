// The Excel buttons of the exercise windows: the exercise list's, the exercise form's
// participant list's, the historic window's three and the action-item list's, each a row of the
// export recipe (sheet_export/list_export.h).
#pragma once

#include "runtime/window/typed.h"
#include "sheet_export/list_export.h"
#include "windows/crewledger001.h"
#include "windows/crewledger002.h"
#include "windows/crewledger003.h"
#include "windows/crewledger004.h"
#include "windows/crewledger005.h"

namespace exercises {

// The exercise list's row. Dark and light share the button and the list through sharedBy. Its one
// dates entry formats list column 4 as day, short month name and four-digit year.
inline constexpr sheet::ListExportRow kExportExercises{
    .name = "Exercises",
    .dark = "Exercise",
    .light = "Exercise2",
    .button = rt::window::sharedBy<windows::crewledger005::P43_QUICKWINDOW>(
        windows::crewledger001::P54_QUICKWINDOW::BUTTON1),
    .buttonControl = 13,
    .sheet = "Exercises",
    .sheetFirst = true,
    .list = rt::window::sharedBy<windows::crewledger005::P43_QUICKWINDOW>(
        windows::crewledger001::P54_QUICKWINDOW::BROWSE_1),
    .listControl = 1,
    .dates = {{{4, "dd", "mmm", "yyyy"}}},
    .dateCount = 1,
    .headerBlack = false,
    .screenUpdating = false};
// The participant list of the exercise form. Its button carries its own text. Column 5 is shown
// with a two-digit year. It is the only row here with a fill and with dataBorders turned off.
inline constexpr sheet::ListExportRow kExportExerciseParticipants{
    .name = "Exercise Participants",
    .dark = "UpdateExercises",
    .light = "UpdateExercises2",
    .button = rt::window::sharedBy<windows::crewledger005::P54_QUICKWINDOW>(
        windows::crewledger001::P42_QUICKWINDOW::BUTTON2),
    .buttonControl = 15,
    .buttonText = "Excel (Participants)",
    .sheet = "Exercise Participants",
    .list = rt::window::sharedBy<windows::crewledger005::P54_QUICKWINDOW>(
        windows::crewledger001::P42_QUICKWINDOW::LIST),
    .listControl = 12,
    .dates = {{{5, "dd", "mmm", "yy"}}},
    .dateCount = 1,
    .fill = 0xDCDCDC,
    .dataBorders = false};
// Serves only the dark historic window. light is empty, so the button and the list come straight
// from P76 through .use rather than through sharedBy. The month of column 4 is shown as a number
// (mm).
inline constexpr sheet::ListExportRow kExportMembersExercised{
    .name = "Members Exercised",
    .dark = "historic",
    .light = {},
    .button = windows::crewledger002::P76_QUICKWINDOW::BUTTON2_2.use,
    .buttonControl = 33,
    .sheet = "Members Exercised",
    .list = windows::crewledger002::P76_QUICKWINDOW::LIST_3.use,
    .listControl = 1,
    .dates = {{{4, "dd", "mm", "yy"}}},
    .dateCount = 1,
    .columnFormats = true};
// The historic2 window's own row under the same name, with its controls taken from P84 and the
// month shown as a short name. It stays apart from the row above because that row's controls
// belong to P76.
inline constexpr sheet::ListExportRow kExportMembersExercised2{
    .name = "Members Exercised",
    .dark = "historic2",
    .light = {},
    .button = windows::crewledger005::P84_QUICKWINDOW::BUTTON2_2.use,
    .buttonControl = 34,
    .sheet = {},
    .list = windows::crewledger005::P84_QUICKWINDOW::LIST_3.use,
    .listControl = 1,
    .dates = {{{4, "dd", "mmm", "yy"}}},
    .dateCount = 1};
// Unlike the two rows above, this list's controls are shared by both historic windows, so dark and
// light share one row through sharedBy. It gives no dates.
inline constexpr sheet::ListExportRow kExportNotExercised{
    .name = "Have Not Been Exercised",
    .dark = "historic",
    .light = "historic2",
    .button = rt::window::sharedBy<windows::crewledger005::P84_QUICKWINDOW>(
        windows::crewledger002::P76_QUICKWINDOW::BUTTON3),
    .buttonControl = 4,
    .sheet = "Have Not Been Exercised",
    .sheetFirst = true,
    .list = rt::window::sharedBy<windows::crewledger005::P84_QUICKWINDOW>(
        windows::crewledger002::P76_QUICKWINDOW::LIST),
    .listControl = 3,
    .screenUpdating = false,
    .disconnect = true};
// action_items.cpp asserts that dark and light equal its list procedures, so renaming either one
// breaks the build. Date columns 2 and 6 are ENTRYDATE and COMPLETEDDATE, the second and sixth of
// that list's six columns.
inline constexpr sheet::ListExportRow kExportActionItems{
    .name = "Action items",
    .dark = "BROWSEACTIONITEMS",
    .light = "BROWSEACTIONITEMS2",
    .button = rt::window::sharedBy<windows::crewledger004::P33_QUICKWINDOW>(
        windows::crewledger003::P23_QUICKWINDOW::BUTTON2),
    .buttonControl = 4,
    .sheet = {},
    .list = rt::window::sharedBy<windows::crewledger004::P33_QUICKWINDOW>(
        windows::crewledger003::P23_QUICKWINDOW::BROWSE_1),
    .listControl = 1,
    .dates = {{{2, "dd", "mmm", "yyyy"}, {6, "dd", "mmm", "yyyy"}}},
    .dateCount = 2,
    .headerSize = 11,
    .disconnect = true};

// Checks all six rows with wellFormed at compile time, so a row that fails stops the build instead
// of a run. A row added above is checked only if it is also added here.
static_assert(sheet::wellFormed(kExportExercises) &&
              sheet::wellFormed(kExportExerciseParticipants) &&
              sheet::wellFormed(kExportMembersExercised) &&
              sheet::wellFormed(kExportMembersExercised2) &&
              sheet::wellFormed(kExportNotExercised) && sheet::wellFormed(kExportActionItems));

}  // namespace exercises
