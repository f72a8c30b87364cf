// The browse settings of the exercises' two lists: the exercise list and the exercise form's
// participant list. Made on the thread whose record buffers the lists read.
#pragma once

#include "framework/browse_settings.h"

namespace exercises {

// Every exercise, by name (a filter locator shown in ?FILTERENTRY) or by date (a step
// locator), as the tab of ?SHEET1 says; Insert, Change and Delete call form 1.
fw::BrowseSettings exerciseListSettings();

// The participations of the exercise in the thread's Exercise buffer, by last name and date,
// with a filter locator on the last name shown in ?FILTERPARTICIPANYS; the participant buttons
// call form 1.
fw::BrowseSettings participantListSettings();

}  // namespace exercises
