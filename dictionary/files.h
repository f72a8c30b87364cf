// The nine data files of the program: their record layouts, memos and keys, and the numbers by
// which the rest of the program names their fields, memos and keys.
#pragma once

#include <array>
#include <span>

#include "runtime/store/layout.h"

namespace dict {

enum class FileId { Action, Assess, Teams, Patic, Exercise, Courses, Employee, Customer, Orders };

constexpr int kFileCount = 9;

inline constexpr std::array<FileId, kFileCount> kAllFiles{
    FileId::Action,  FileId::Assess,   FileId::Teams,    FileId::Patic,  FileId::Exercise,
    FileId::Courses, FileId::Employee, FileId::Customer, FileId::Orders,
};

// The layout of a file, built once for the whole process and never changed; every thread's copy
// of the file shares it.
const rt::store::FileLayout& layoutOf(FileId id);

// Every file, in declaration order.
std::span<const FileId> allFiles();

// Field numbers (from 1), memo indexes and key indexes (from 0, in declaration order) of each
// file. Fields are named without their prefix in upper case, memos with _MEMO added, keys
// exactly as declared without their prefix.

namespace act {
constexpr int ENTRYDATE = 1;
constexpr int EXNAME = 2;
constexpr int DESCRIPTIONOFACTION = 3;
constexpr int DESCRIPTION = 4;
constexpr int RESPONSIBILITY = 5;
constexpr int COMPLETEDDATE = 6;

constexpr int NOTES_MEMO = 0;

constexpr int DescriptionofActionkey = 0;
constexpr int Descriptionkey = 1;
constexpr int responsibilitykey = 2;
constexpr int entrydatekey = 3;
constexpr int exnamekey = 4;
constexpr int datekey = 5;
}  // namespace act

namespace ass {
constexpr int CRITERIA = 1;

constexpr int assesskey = 0;
}  // namespace ass

namespace tea {
constexpr int TEAMS = 1;

constexpr int teamkey = 0;
}  // namespace tea

namespace pat {
constexpr int EMAIL = 1;
constexpr int COMPANY = 2;
constexpr int EXTEAM = 3;
constexpr int TEAM = 4;
constexpr int POSITION = 5;
constexpr int EXNAME = 6;
constexpr int CUSNUMBER = 7;
constexpr int FIRSTNAME = 8;  // never set: stays blank
constexpr int LASTNAME = 9;   // holds the participant's first name
constexpr int DATE = 10;
constexpr int NAME = 11;  // holds the participant's last name

constexpr int exteamkey = 0;
constexpr int KeyTeam = 1;
constexpr int keyposition = 2;
constexpr int keynames = 3;
constexpr int keydate = 4;
constexpr int KeyLastName = 5;  // over LASTNAME, the first-name field
constexpr int keycustnumber = 6;
constexpr int keyfirstname = 7;  // over NAME, the last-name field
}  // namespace pat

namespace exe {
constexpr int EMPHOTO = 1;
constexpr int REF = 2;
constexpr int A3 = 3;  // the answers stand in the record as A3, A2, A1, A4 ... A10
constexpr int A2 = 4;
constexpr int A1 = 5;
constexpr int A4 = 6;
constexpr int A5 = 7;
constexpr int A6 = 8;
constexpr int A7 = 9;
constexpr int A8 = 10;
constexpr int A9 = 11;
constexpr int A10 = 12;
constexpr int TEAM = 13;
constexpr int ASSET = 14;
constexpr int LOCATION = 15;
constexpr int COORDINATOR = 16;
constexpr int START = 17;
constexpr int STOP = 18;
constexpr int ROOMSUTILIZED = 19;
constexpr int RESPONSIBILITY = 20;
constexpr int DATE = 21;
constexpr int TYPE = 22;
constexpr int NAME = 23;

constexpr int OBJECTIVES_MEMO = 0;
constexpr int ROLEPLAYERS_MEMO = 1;
constexpr int ASSESSMENT_MEMO = 2;
constexpr int OBSERVATIONS_MEMO = 3;
constexpr int IMPROVEMENTOPOS_MEMO = 4;
constexpr int ACTIONITEMS_MEMO = 5;
constexpr int PARTICIPANTS_MEMO = 6;
constexpr int SCENARIO_MEMO = 7;

constexpr int Keyassess = 0;
constexpr int teamkey = 1;
constexpr int keynames = 2;
constexpr int keydate = 3;
constexpr int keyname = 4;
}  // namespace exe

namespace cou1 {
constexpr int COURSES = 1;

constexpr int keycourses = 0;
}  // namespace cou1

namespace emp {
constexpr int LASTNAME = 1;
constexpr int FIRSTNAME = 2;
constexpr int NAME = 3;

constexpr int keylastname = 0;
constexpr int keyname = 1;
}  // namespace emp

namespace cus {
constexpr int CURRENTPOSITION = 1;
constexpr int TEAM = 2;
constexpr int ACTIVEMEMBER = 3;
constexpr int INDUSTRYSECTOR = 4;
constexpr int POTENCIAL = 5;
constexpr int EMPLOYEE = 6;
constexpr int TITLE = 7;
constexpr int EMAIL = 8;
constexpr int OVERDUE = 9;
constexpr int WEB = 10;
constexpr int POSITION = 11;
constexpr int SECTOR = 12;
constexpr int PICTUREFILE = 13;
constexpr int CUSTNUMBER = 14;
constexpr int TYPE = 15;
constexpr int COUNTRY = 16;
constexpr int COMPANY = 17;
constexpr int FIRSTNAME = 18;
constexpr int MI = 19;
constexpr int LASTNAME = 20;
constexpr int ADDRESS1 = 21;
constexpr int ADDRESS2 = 22;
constexpr int CITY = 23;
constexpr int STATE = 24;
constexpr int ZIPCODE = 25;
constexpr int PHONENUMBER = 26;
constexpr int EXTENSION = 27;
constexpr int EXTENSION_COPY = 28;
constexpr int PHONENUMBER_COPY = 29;
constexpr int PHONETYPE = 30;
constexpr int PHONETYPE_COPY = 31;

constexpr int NOTES_MEMO = 0;

constexpr int Positionkey = 0;
constexpr int yeamskey = 1;
constexpr int keylastname = 2;
constexpr int keyfirstname = 3;
constexpr int ACTIVEKEY = 4;
constexpr int potencialkey = 5;
constexpr int keysector = 6;
constexpr int keyemployee = 7;
constexpr int countrykey = 8;
constexpr int KeyCustNumber = 9;
constexpr int KeyFullName = 10;
constexpr int KeyCompany = 11;
constexpr int typeh = 12;
constexpr int KeyZipCode = 13;
constexpr int StateKey = 14;
}  // namespace cus

namespace ord {
constexpr int ACTIVE = 1;
constexpr int INSTRUCTOR = 2;
constexpr int TRANINIG = 3;
constexpr int NAME = 4;
constexpr int FOLLOWUPCOMPLETE = 5;
constexpr int CUSTNUMBER = 6;
constexpr int COUNTRY = 7;
constexpr int ORDERNUMBER = 8;
constexpr int ORDERDATE = 9;  // a day number in a LONG, not a DATE field
constexpr int SHIPTONAME = 10;
constexpr int SHIPADDRESS1 = 11;
constexpr int SHIPADDRESS2 = 12;
constexpr int FOLLOWUP = 13;
constexpr int SHIPCITY = 14;
constexpr int SHIPSTATE = 15;
constexpr int SHIPZIP = 16;
constexpr int ORDERSHIPPED = 17;
constexpr int PONUMBER = 18;

constexpr int ORDERNOTE_MEMO = 0;
constexpr int NOTES_MEMO = 1;

constexpr int inactivekey = 0;
constexpr int activekey = 1;
constexpr int instructorkey = 2;
constexpr int namekey = 3;
constexpr int trainingkey = 4;
constexpr int followupkey = 5;
constexpr int followupkeycomplete = 6;
constexpr int KeyCustOrderNumber = 7;
constexpr int keycustomer = 8;
}  // namespace ord

}  // namespace dict
