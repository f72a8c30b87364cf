// The procedures of the exercises' subsystem: the exercise list and form, the participant form
// and its member picker, each in the dark and the light scheme, and the exercise report.
//
// A list runs on a thread of its own, started by the frame; its form, the participant form,
// the picker and the report run on the list's thread, called with the request the caller
// leaves in threadRequest, and answer in threadResponse.
#pragma once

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

// Registers the lists with the frame's registry of procedures. Called once at start-up, before
// the main program runs; calling it again changes nothing.
void registerProcedures();

}  // namespace exercises
