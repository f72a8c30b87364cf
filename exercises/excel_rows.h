// The Excel buttons of the exercise windows: the exercise list's, the exercise form's
// participant list's, the historic window's three and the action-item list's, each a row of the
// export recipe (sheet_export/list_export.h).
#pragma once

#include "sheet_export/list_export.h"

namespace exercises {

inline constexpr sheet::ListExportRow kExportExercises{.name = "Exercises",
                                                       .dark = "Exercise",
                                                       .light = "Exercise2",
                                                       .button = "?BUTTON1",
                                                       .buttonControl = 13,
                                                       .sheet = "Exercises",
                                                       .sheetFirst = true,
                                                       .list = "?BROWSE:1",
                                                       .listControl = 1,
                                                       .dates = {{{4, "dd", "mmm", "yyyy"}}},
                                                       .dateCount = 1,
                                                       .headerBlack = false,
                                                       .screenUpdating = false};
inline constexpr sheet::ListExportRow kExportExerciseParticipants{
    .name = "Exercise Participants",
    .dark = "UpdateExercises",
    .light = "UpdateExercises2",
    .button = "?BUTTON2",
    .buttonControl = 15,
    .buttonText = "Excel (Participants)",
    .sheet = "Exercise Participants",
    .list = "?LIST",
    .listControl = 12,
    .dates = {{{5, "dd", "mmm", "yy"}}},
    .dateCount = 1,
    .fill = 0xDCDCDC,
    .dataBorders = false};
inline constexpr sheet::ListExportRow kExportMembersExercised{.name = "Members Exercised",
                                                              .dark = "historic",
                                                              .light = {},
                                                              .button = "?BUTTON2:2",
                                                              .buttonControl = 33,
                                                              .sheet = "Members Exercised",
                                                              .list = "?LIST:3",
                                                              .listControl = 1,
                                                              .dates = {{{4, "dd", "mm", "yy"}}},
                                                              .dateCount = 1,
                                                              .columnFormats = true};
inline constexpr sheet::ListExportRow kExportMembersExercised2{.name = "Members Exercised",
                                                               .dark = "historic2",
                                                               .light = {},
                                                               .button = "?BUTTON2:2",
                                                               .buttonControl = 34,
                                                               .sheet = {},
                                                               .list = "?LIST:3",
                                                               .listControl = 1,
                                                               .dates = {{{4, "dd", "mmm", "yy"}}},
                                                               .dateCount = 1};
inline constexpr sheet::ListExportRow kExportNotExercised{.name = "Have Not Been Exercised",
                                                          .dark = "historic",
                                                          .light = "historic2",
                                                          .button = "?BUTTON3",
                                                          .buttonControl = 4,
                                                          .sheet = "Have Not Been Exercised",
                                                          .sheetFirst = true,
                                                          .list = "?LIST",
                                                          .listControl = 3,
                                                          .screenUpdating = false,
                                                          .disconnect = true};
inline constexpr sheet::ListExportRow kExportActionItems{
    .name = "Action items",
    .dark = "BROWSEACTIONITEMS",
    .light = "BROWSEACTIONITEMS2",
    .button = "?BUTTON2",
    .buttonControl = 4,
    .sheet = {},
    .list = "?BROWSE:1",
    .listControl = 1,
    .dates = {{{2, "dd", "mmm", "yyyy"}, {6, "dd", "mmm", "yyyy"}}},
    .dateCount = 2,
    .headerSize = 11,
    .disconnect = true};

static_assert(sheet::wellFormed(kExportExercises) &&
              sheet::wellFormed(kExportExerciseParticipants) &&
              sheet::wellFormed(kExportMembersExercised) &&
              sheet::wellFormed(kExportMembersExercised2) &&
              sheet::wellFormed(kExportNotExercised) && sheet::wellFormed(kExportActionItems));

}  // namespace exercises
