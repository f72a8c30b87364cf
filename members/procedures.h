// The procedures of the members' subsystem: the reference lists of courses, instructors and
// teams with their record forms, each in the dark and the light scheme, the reports of the
// course and instructor lists, the member and training reports and the readiness statistics.
//
// A list runs on a thread of its own, started by the frame; its form runs on the list's thread,
// called with the request the list leaves in threadRequest, and answers in threadResponse.
#pragma once

namespace members {

// The member hub, started by the frame's "Member Records" in the scheme shown.
void BrowsesStudents();
void BrowsesStudents2();

// Lists, started by the frame by name.
void Courses();
void Courses2();
void Instructors();
void Instructors2();
void browseteams();
void browseteams2();

// Forms, called by their lists on the list's thread.
void updatecourses();
void updatecourses2();
void updateemployee();
void updateemployee2();
void UpdateTeams();
void UpdateTeams2();
// The member form, called by the member hub.
void UpdateStudents();
void UpdateStudents2();
// The training-record form, called by the member hub on the hub's thread with the hub's
// member in the thread's selection.
void UpdateTraining();
void UpdateTraining2();

// Reports, called by the lists' print buttons on the list's thread.
void printcourselist();
void PRINTINSTRUCTORS();
// Member and training reports, called by the member hubs on the hub's thread; the history and
// the certificate print for the thread's ThreadData::reportMember.
void printstudentlist();
void printstudentlist2();
void parintallcurrentstudent();
void parintcertificate();
void printallfollowupsallstudents();
void printallrecrds2();

// The readiness statistics: started by the frame on a thread of their own, or called by the
// dark member hub on its thread.
void calcstats();
void calcstats2();

// Registers the lists, the member and training reports and the statistics with the frame's
// registry of procedures. Called once at start-up, before the main program runs; calling it
// again changes nothing.
void registerProcedures();

}  // namespace members
