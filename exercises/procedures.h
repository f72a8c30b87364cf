// The procedures of the exercises' subsystem: the exercise list and form, the participant form
// and its member picker, the historic participation window and the action-item list and form,
// each in the dark and the light scheme, and the reports they print.
//
// A list runs on a thread of its own, started by the frame; its form, the participant form,
// the picker and the report run on the list's thread, called with the request the caller
// leaves in threadRequest, and answer in threadResponse.
#pragma once

#include <string>

namespace exercises {

// Lists, started by the frame by name.
void Exercise();
void Exercise2();

// The exercise form, called by its list.
void UpdateExercises();
void UpdateExercises2();
// The participant form, called by the exercise form with the exercise in the thread's
// Exercise buffer.
void updateparticipants();
void updateparticipants2();
// The member picker, called by the participant form with the select request.
void BrowsesParticipants();
void BrowsesParticipants2();

// The exercise report, called by the exercise form's Print button: the exercise in the
// thread's Exercise buffer, saved or not, with its participants.
void printexercisereport();

// The historic participation window, started by the frame.
void historic();
void historic2();
// Its reports, on its thread: every participation, and the active members never exercised.
void withhistory();
void withouthistory();

// The action-item lists, started by the frame, and the form each calls.
void BROWSEACTIONITEMS();
void BROWSEACTIONITEMS2();
void UpdateAction();
void UpdateAction2();
// The action-item reports, called by the lists on their thread: the open items, the completed
// ones, those of the exercise the calling list highlighted, and all of them.
void printactionitems();
void printactionitems2();
void printactionitems3();
void printactionitems4();
// The whole exercise name of the item last highlighted in the action-item list of the calling
// thread; empty before any.
const std::string& actionListExercise();

// Registers the lists with the frame's registry of procedures. Called once at start-up, before
// the main program runs; calling it again changes nothing.
void registerProcedures();

}  // namespace exercises
