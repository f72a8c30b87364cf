// The file and relation managers: opening, defaults, numbering, the field check, changes and
// deletes with their messages.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "runtime/store/view.h"
#include "support/program.h"
#include "support/records.h"

using namespace testsupport;
using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;

namespace {

// Helpers that go through the relation manager as a form would, each opening and closing its own
// manager so that the open counts end balanced. Values travel through the thread's record buffer,
// `dict::record`, which outlives each helper's close.
class FileRulesTest : public ProgramTest {
 protected:
  // Primes and inserts a member as a form would; returns its number.
  int addMember(std::string_view last) {
    fw::FileRelationManager& members = dict::relate(FileId::Customer);
    // The priming test below shows that priming gives the buffer the next member number (2 after
    // member 1). Setting the last name only afterwards keeps priming from overwriting it.
    members.open();
    EXPECT_EQ(members.access().primeRecord(), fw::kDone);
    dict::record(FileId::Customer).setText(cus::LASTNAME, last);
    EXPECT_EQ(members.insert(), fw::kDone);
    // Read back from the thread's buffer after the insert, because that is where the number
    // assigned by priming sits.
    const int number = dict::record(FileId::Customer).number(cus::CUSTNUMBER);
    members.close();
    return number;
  }

  // Primes a training record as the training form does (the completion date back to none).
  fw::Result addTraining(int member, std::string_view course, int followup) {
    fw::FileRelationManager& training = dict::relate(FileId::Orders);
    training.open();
    auto& r = dict::record(FileId::Orders);
    // Clearing first keeps values left from an earlier call out of the new record. The member and
    // course are set before priming, and keepBuffer=true lets them survive it.
    r.clear();
    r.setNumber(ord::CUSTNUMBER, member);
    r.setText(ord::TRANINIG, course);
    EXPECT_EQ(training.access().primeRecord(/*keepBuffer=*/true), fw::kDone);
    // Priming may put a follow-up date of its own into the buffer, as the reservation test shows.
    // Setting it afterwards lets the caller's value win, with 0 meaning no completion.
    r.setDate(ord::FOLLOWUP, followup);
    r.setText(ord::ACTIVE, "Yes");
    const fw::Result result = training.insert();
    // As the form's Cancel does.
    if (result != fw::kDone) {
      // A primed record already sits in the file, so a failed insert would leave it there and be
      // counted. Cancelling removes it.
      EXPECT_EQ(training.access().cancelAutoIncrement(), fw::kDone);
    }
    training.close();
    return result;
  }

  long long count(FileId id) {
    // A second DataFile with its own connection, opened read-only, so the count comes from the
    // file and not from the thread's managers.
    rt::store::DataFile f(dict::layoutOf(id));
    EXPECT_EQ(f.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
    return f.records();
  }
};

// Numbering takes the highest number in the file plus one. With 1, 2 and 3 present, deleting 3
// makes 2 the highest, so the next member is 3 again.
TEST_F(FileRulesTest, MembersAreNumberedFromTheHighestAndNewRecordsGetTheirDefaults) {
  EXPECT_EQ(addMember("Adams"), 1);
  EXPECT_EQ(addMember("Brown"), 2);
  EXPECT_EQ(addMember("Clark"), 3);
  // The default is compared with its trailing padding, as the field stores it.
  EXPECT_EQ(dict::record(FileId::Customer).text(cus::POTENCIAL), "2  ");

  // After the member with the highest number is deleted, the next gets that number again.
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 3);
  ASSERT_EQ(members.access().tryFetch(cus::KeyCustNumber), fw::kDone);
  ASSERT_EQ(members.deleteRecord(/*ask=*/false), fw::kDone);
  members.close();
  EXPECT_EQ(addMember("Dunn"), 3);
  EXPECT_TRUE(takeShown().empty());

  auto& t = dict::record(FileId::Orders);
  dict::relate(FileId::Orders).open();
  // Priming a training record reserves a row in ORDERS. Cancelling afterwards leaves the file as
  // the later tests expect it.
  ASSERT_EQ(dict::access(FileId::Orders).primeRecord(), fw::kDone);
  EXPECT_EQ(t.text(ord::FOLLOWUPCOMPLETE), "No   ");
  EXPECT_EQ(t.number(ord::ORDERDATE), rt::dayNumber(2024, 3, 14));
  EXPECT_EQ(dict::access(FileId::Orders).cancelAutoIncrement(), fw::kDone);
  dict::relate(FileId::Orders).close();
}

// The reservation made by priming is a real row. That is why the count is 2 before the insert, and
// why another thread numbering meanwhile gets 3 and not 2.
TEST_F(FileRulesTest, APrimedMemberIsInTheFileAtOnceAndCancellingRemovesIt) {
  ASSERT_EQ(addMember("Adams"), 1);
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  ASSERT_EQ(members.access().primeRecord(), fw::kDone);
  EXPECT_EQ(dict::record(FileId::Customer).number(cus::CUSTNUMBER), 2);
  EXPECT_EQ(count(FileId::Customer), 2);
  // Another thread numbering meanwhile takes the next number.
  int other = 0;
  std::thread([&] {
    // The managers and record buffers are per thread. The thread sets up its own and ends them
    // before it finishes.
    dict::DictionaryInit();
    other = addMember("Other");
    dict::endThreadData();
  }).join();
  EXPECT_EQ(other, 3);
  // The count is back to 2: member 1 and the other thread's 3, without the cancelled reservation.
  ASSERT_EQ(members.access().cancelAutoIncrement(), fw::kDone);
  members.close();
  EXPECT_EQ(count(FileId::Customer), 2);
}

// The key is member, course and follow-up date. The three first inserts differ only in the date
// (day, 0, day+1), so each goes through.
TEST_F(FileRulesTest, TrainingRecordsAreUniquePerMemberCourseAndCompletionDate) {
  ASSERT_EQ(addMember("Adams"), 1);
  const int day = rt::dayNumber(2024, 1, 10);
  ASSERT_EQ(addTraining(1, "CPR", day), fw::kDone);
  ASSERT_EQ(addTraining(1, "CPR", 0), fw::kDone);
  ASSERT_EQ(addTraining(1, "CPR", day + 1), fw::kDone);
  takeShown();

  const std::pair<std::string, std::string> duplicate{
      "Duplicate Key Error",
      "Adding this record creates a duplicate entry for the key: ORD:KeyCustOrderNumber"};
  // Same member, same date and a course that differs only in case is a duplicate.
  EXPECT_EQ(addTraining(1, "cpr", day), fw::kFailed);  // the course compares without case
  EXPECT_EQ(takeShown(), (std::vector{duplicate}));
  EXPECT_EQ(addTraining(1, "CPR", 0), fw::kFailed);
  EXPECT_EQ(takeShown(), (std::vector{duplicate}));

  // Member 0 passes the field check; an unknown member does not.
  EXPECT_EQ(addTraining(0, "CPR", 0), fw::kDone);
  // Member 42 is not in CUSTOMER, so the field check refuses the insert and cancels its
  // reservation. This leaves the three CPR rows plus member 0's row, 4 in all.
  EXPECT_EQ(addTraining(42, "CPR", 0), fw::kFailed);
  EXPECT_EQ(
      takeShown(),
      (std::vector<std::pair<std::string, std::string>>{
          {"Field contents error",
           "The value of Customer's Identification Number must be found in the Customer file."}}));
  EXPECT_EQ(count(FileId::Orders), 4);
}

TEST_F(FileRulesTest, AReservedTrainingRecordIsNotCountedAsCompleted) {
  ASSERT_EQ(addMember("Adams"), 1);
  ASSERT_EQ(addTraining(1, "CPR", rt::dayNumber(2024, 1, 10)), fw::kDone);
  fw::FileRelationManager& training = dict::relate(FileId::Orders);
  training.open();
  auto& r = dict::record(FileId::Orders);
  r.setText(ord::ACTIVE, "Yes");
  // keepBuffer=true keeps the buffer's leftover values, with ACTIVE set just above.
  ASSERT_EQ(training.access().primeRecord(/*keepBuffer=*/true), fw::kDone);
  // The reservation carries the day after the last completion, but no list sees it.
  EXPECT_EQ(r.date(ord::FOLLOWUP), rt::dayNumber(2024, 1, 11));
  rt::store::DataFile other(dict::layoutOf(FileId::Orders));
  ASSERT_EQ(other.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
  // Two rows: the completed training and the unsaved reservation.
  EXPECT_EQ(other.records(), 2);
  rt::store::View completed(other);
  rt::store::RecordScope scope({&other.buffer()});
  ASSERT_EQ(completed.setFilter("(ORD:followup > '' and ord:active = 'Yes')", scope),
            rt::store::kNoError);
  // Only one row passes the filter for completed, active records, so the reservation does not show
  // up in it.
  ASSERT_EQ(completed.open(), rt::store::kNoError);
  int rows = 0;
  while (completed.next() == rt::store::kNoError) ++rows;
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(training.access().cancelAutoIncrement(), fw::kDone);
  training.close();
}

TEST_F(FileRulesTest, DeletingAMemberWithTrainingIsRefusedAndWithoutItDeletes) {
  ASSERT_EQ(addMember("Adams"), 1);
  ASSERT_EQ(addMember("Brown"), 2);
  ASSERT_EQ(addTraining(1, "CPR", 0), fw::kDone);
  // Brown took part in an exercise; the participation stays after Brown goes.
  {
    fw::FileRelationManager& p = dict::relate(FileId::Patic);
    p.open();
    dict::record(FileId::Patic).setNumber(dict::pat::CUSNUMBER, 2);
    // Brown (member 2) gets a participation but no training. Brown's delete below must therefore
    // go through, and must leave the participation in place.
    ASSERT_EQ(p.insert(), fw::kDone);
    p.close();
  }
  takeShown();
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 1);
  ASSERT_EQ(members.access().tryFetch(cus::KeyCustNumber), fw::kDone);
  host.answer(rt::kButtonYes);
  // Member 1 has a training record. Even after a Yes to the confirmation, the delete is refused
  // with the integrity message, and both members stay.
  EXPECT_EQ(members.deleteRecord(/*ask=*/true), fw::kFailed);
  EXPECT_EQ(
      takeShown(),
      (std::vector<std::pair<std::string, std::string>>{
          {"Confirm Delete", "Are you sure you want to delete the highlighted record?"},
          {"Referential Integrity Delete Error",
           "This record is referenced from the file ORDERS. This record cannot be deleted while "
           "these references exist."}}));
  EXPECT_EQ(count(FileId::Customer), 2);

  host.answer(rt::kButtonNo);
  // No at the confirmation returns kCancelled without trying the delete.
  EXPECT_EQ(members.deleteRecord(/*ask=*/true), fw::kCancelled);
  takeShown();

  dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 2);
  ASSERT_EQ(members.access().tryFetch(cus::KeyCustNumber), fw::kDone);
  host.answer(rt::kButtonYes);
  EXPECT_EQ(members.deleteRecord(/*ask=*/true), fw::kDone);
  // The only box shown is the confirmation. The participation does not block the delete, and PATIC
  // still counts 1.
  EXPECT_EQ(takeShown().size(), 1u);
  members.close();
  EXPECT_EQ(count(FileId::Customer), 1);
  EXPECT_EQ(count(FileId::Patic), 1);
}

TEST_F(FileRulesTest, ADeletedMembersParticipationsLoseTheNumberSoTheNextMemberInheritsNone) {
  namespace pat = dict::pat;
  ASSERT_EQ(addMember("Adams"), 1);
  ASSERT_EQ(addMember("Brown"), 2);
  // Brown took part twice, Adams once.
  {
    fw::FileRelationManager& p = dict::relate(FileId::Patic);
    p.open();
    for (auto [number, exercise] : {std::pair{2, "Flood"}, {1, "Flood"}, {2, "Fire"}}) {
      auto& r = dict::record(FileId::Patic);
      r.clear();
      r.setNumber(pat::CUSNUMBER, number);
      r.setText(pat::NAME, number == 2 ? "Brown" : "Adams");
      r.setText(pat::EXNAME, exercise);
      ASSERT_EQ(p.insert(), fw::kDone);
    }
    p.close();
  }
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 2);
  ASSERT_EQ(members.access().tryFetch(cus::KeyCustNumber), fw::kDone);
  // Deleting member 2 sets the member number to 0 in Brown's two participations and keeps the
  // rows. Adams's row keeps 1.
  ASSERT_EQ(members.deleteRecord(/*ask=*/false), fw::kDone);
  members.close();
  EXPECT_TRUE(takeShown().empty());
  // The number comes back, without Brown's participations.
  EXPECT_EQ(addMember("Clark"), 2);

  rt::store::DataFile f(dict::layoutOf(FileId::Patic));
  ASSERT_EQ(f.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
  std::vector<std::tuple<std::string, std::string, int>> rows;
  rt::store::View view(f);
  // Ordered by exercise, then by name: Fire before Flood, and Adams before Brown within Flood.
  view.setOrder(pat::keynames);
  ASSERT_EQ(view.open(), rt::store::kNoError);
  view.setStart();
  while (view.next() == rt::store::kNoError)
    rows.emplace_back(std::string(rt::clip(f.buffer().text(pat::EXNAME))),
                      std::string(rt::clip(f.buffer().text(pat::NAME))),
                      f.buffer().number(pat::CUSNUMBER));
  view.close();
  EXPECT_EQ(rows, (std::vector<std::tuple<std::string, std::string, int>>{
                      {"Fire", "Brown", 0}, {"Flood", "Adams", 1}, {"Flood", "Brown", 0}}));
}

// This thread fetches member 1, then another thread fetches, changes and saves the same record.
// The join comes before this thread's change, so the other save is always first.
TEST_F(FileRulesTest, AChangeAfterAnotherThreadsChangeShowsItsValues) {
  ASSERT_EQ(addMember("Adams"), 1);
  struct Case {
    bool fromForm;
    const char* text;
  } cases[] = {
      {true,
       "This record was changed by another station. Those changes will now be displayed. Use the "
       "Ditto "
       "Button or Ctrl+H to recall your changes."},
      {false, "This record was changed by another station."},
  };
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  for (const auto& c : cases) {
    auto& r = dict::record(FileId::Customer);
    r.setNumber(cus::CUSTNUMBER, 1);
    ASSERT_EQ(members.access().tryFetch(cus::KeyCustNumber), fw::kDone);
    const std::string theirs = c.fromForm ? "Theirs" : "Others";
    std::thread([&] {
      dict::DictionaryInit();
      auto& m = dict::relate(FileId::Customer);
      m.open();
      dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 1);
      ASSERT_EQ(m.access().tryFetch(cus::KeyCustNumber), fw::kDone);
      dict::record(FileId::Customer).setText(cus::FIRSTNAME, theirs);
      EXPECT_EQ(m.change(true), fw::kDone);
      m.close();
      dict::endThreadData();
    }).join();
    r.setText(cus::FIRSTNAME, "Mine");
    takeShown();
    // The change is refused because the record changed since the fetch. The text has the ditto
    // hint only when the change comes from a form.
    EXPECT_EQ(members.change(c.fromForm), fw::kFailed);
    EXPECT_EQ(
        takeShown(),
        (std::vector<std::pair<std::string, std::string>>{{"Record Was Not Updated", c.text}}));
    // After the refusal, the buffer holds the other thread's first name and not "Mine".
    EXPECT_EQ(text(r, "CUS:FIRSTNAME"), theirs);
  }
  members.close();
}

TEST_F(FileRulesTest, AFileWithoutWriteAccessIsUsedReadOnlyAndSavesFail) {
  ASSERT_EQ(addMember("Adams"), 1);
  // Ending the thread data closes the files, so the child opens CUSTOMER anew under its new mode
  // and user.
  dict::endThreadData();  // closes the files
  ASSERT_EQ(chmod("CUSTOMER.IXD", 0444), 0);
  // The folder stays writable for everyone, so only the file's own mode keeps the child from
  // writing.
  ASSERT_EQ(chmod(".", 0777), 0);
  // Root may write any file, so the check runs as an ordinary user in a child process.
  auto child = [this] {
    // 65534 is used as the ordinary user. Exit code 2 means the switch failed, which tells it
    // apart from a failed check (1).
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    dict::DictionaryInit();
    fw::FileRelationManager& members = dict::relate(FileId::Customer);
    members.open();
    dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 1);
    const bool read = members.access().tryFetch(cus::KeyCustNumber) == fw::kDone;
    dict::record(FileId::Customer).setText(cus::FIRSTNAME, "Ann");
    const bool refused = members.change(false) != fw::kDone;
    const auto shown = takeShown();
    const bool messages =
        shown.size() == 2 &&
        shown[0] ==
            std::pair<std::string, std::string>{
                "Access Denied", "Could not get write access to CUSTOMER so trying read-only."} &&
        shown[1].first == "Record was not updated";
    _exit(read && refused && messages ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // Gives this thread its data back, since it was ended above and the fixture still uses it.
  dict::DictionaryInit();
}

TEST_F(FileRulesTest, AFileThatIsNotADataFileEndsTheProgram) {
  std::ofstream("EXERCISE.IXD")
      << "not a data file at all, just some text that fills the first page";
  auto child = [] {
    // Opening a file that is not a data file ends the process with the fatal code, so this runs
    // inside EXPECT_EXIT.
    dict::relate(FileId::Exercise).open();
    _exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(fw::kFatalExitCode), "");
}

TEST_F(FileRulesTest, AMissingFileIsCreatedSilently) {
  // With no TEAMS.IXD present, opening creates the file and shows no box.
  dict::relate(FileId::Teams).open();
  EXPECT_TRUE(std::filesystem::exists("TEAMS.IXD"));
  dict::relate(FileId::Teams).close();
  EXPECT_TRUE(takeShown().empty());
}

}  // namespace

namespace {

// Each open is matched by a close, including the forced second open of ORDERS. After every round,
// every file's open count is back to 0.
TEST_F(FileRulesTest, OpensAndClosesThroughRelationsStayBalanced) {
  auto count = [](FileId id) { return dict::access(id).openCount(); };
  fw::FileRelationManager& orders = dict::relate(FileId::Orders);
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  for (int round = 0; round < 3; ++round) {
    members.open();
    orders.open();
    orders.setForcingOpen();
    orders.open();
    orders.close();
    orders.close();
    members.close();
    for (FileId id : dict::allFiles())
      EXPECT_EQ(count(id), 0) << dict::layoutOf(id).label() << " round " << round;
  }
  EXPECT_FALSE(dict::file(FileId::Orders).isOpen());
}

TEST_F(FileRulesTest, AChangeToAnUnknownMemberSaysWhy) {
  ASSERT_EQ(addMember("Adams"), 1);
  ASSERT_EQ(addTraining(1, "CPR", 0), fw::kDone);
  takeShown();
  fw::FileRelationManager& training = dict::relate(FileId::Orders);
  training.open();
  dict::record(FileId::Orders).setNumber(ord::CUSTNUMBER, 99);
  // A change naming an unknown member returns kInvalid from the field check, while a refused
  // insert returns kFailed.
  EXPECT_EQ(training.change(true), fw::kInvalid);
  EXPECT_EQ(
      takeShown(),
      (std::vector<std::pair<std::string, std::string>>{
          {"Field contents error",
           "The value of Customer's Identification Number must be found in the Customer file."}}));
  training.close();
}

TEST_F(FileRulesTest, AReservationLeftByAnEndedThreadIsGoneAndBlocksNothing) {
  ASSERT_EQ(addMember("Adams"), 1);
  std::thread([] {
    dict::DictionaryInit();
    fw::FileRelationManager& training = dict::relate(FileId::Orders);
    training.open();
    dict::record(FileId::Orders).setNumber(ord::CUSTNUMBER, 1);
    EXPECT_EQ(training.access().primeRecord(/*keepBuffer=*/true), fw::kDone);
    // The thread ends with its reservation unsaved. Ending its data removes the reservation, so
    // ORDERS counts 0 afterwards.
    dict::endThreadData();  // the form never saved it
  }).join();
  EXPECT_EQ(count(FileId::Orders), 0);

  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, 1);
  ASSERT_EQ(members.access().tryFetch(cus::KeyCustNumber), fw::kDone);
  // With the reservation gone, no training record refers to member 1, so the delete goes through.
  EXPECT_EQ(members.deleteRecord(/*ask=*/false), fw::kDone);
  members.close();
}

}  // namespace
