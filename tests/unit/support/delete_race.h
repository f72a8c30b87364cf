// A member deleted while a training record of theirs is saved, as two users meet: one saves a
// training record for each member as the training form does (the record primed, then inserted,
// and cancelled when refused), the other deletes each member, as the member hub's Delete does,
// as soon as the first has primed that member's record. Each side has its own managers, on a
// thread or in a process of its own; the saver hands the member numbers over through a pipe.
//
// Whichever side wins, no training record may be left whose member was deleted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "dictionary/files.h"
#include "dictionary/thread_data.h"
#include "support/records.h"

namespace testsupport::race {

inline constexpr int kMembers = 200;

// Every data file, with the members 1..kMembers and one more that nobody deletes, so that no
// deleted member's number is given again. Written and closed before either side starts, so
// that no file is created or opened while they race.
inline void makeFiles() {
  for (dict::FileId id : dict::allFiles()) {
    rt::store::DataFile f(dict::layoutOf(id));
    ASSERT_EQ(openOrCreate(f), rt::store::kNoError);
    if (id != dict::FileId::Customer) continue;
    for (int n = 1; n <= kMembers + 1; ++n) {
      f.buffer().clear();
      f.buffer().setNumber(dict::cus::CUSTNUMBER, n);
      f.buffer().setText(dict::cus::LASTNAME, "Member " + std::to_string(n));
      ASSERT_EQ(f.add(), rt::store::kNoError);
    }
  }
}

// What one side saw; `fault` names the first step that went otherwise than the rules allow.
struct Tally {
  int done = 0;     // training records saved, or members deleted
  int refused = 0;  // inserts refused (the member is gone), or deletes refused (training found)
  int fault = 0;
};

// The ends of the two pipes, made before either side starts.
struct Pipes {
  int numbers[2];  // saver to deleter: each member number once its record is primed, then 0
  int ready[2];    // deleter to saver: one byte once its files are open
};

inline bool writeNumber(int fd, std::int32_t n) {
  return ::write(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
}

inline bool readNumber(int fd, std::int32_t* n) {
  return ::read(fd, n, sizeof *n) == static_cast<ssize_t>(sizeof *n);
}

// The training form's side, on the calling thread with its managers made.
inline Tally saveTraining(const Pipes& p) {
  namespace ord = dict::ord;
  Tally t;
  fw::FileRelationManager& training = dict::relate(dict::FileId::Orders);
  // As the frame does: the training file and its web stay open throughout.
  training.setForcingOpen();
  training.open();
  char ready = 0;
  if (training.access().use() != fw::kDone ||
      dict::access(dict::FileId::Customer).use() != fw::kDone)
    t.fault = 1;
  else if (::read(p.ready[0], &ready, 1) != 1)
    t.fault = 2;
  for (std::int32_t m = 1; t.fault == 0 && m <= kMembers; ++m) {
    rt::store::RecordBuffer& r = dict::record(dict::FileId::Orders);
    r.clear();
    r.setNumber(ord::CUSTNUMBER, m);
    r.setText(ord::TRANINIG, "CPR");
    if (training.access().primeRecord(/*keepBuffer=*/true) != fw::kDone) {
      t.fault = 3;
      break;
    }
    r.setText(ord::ACTIVE, "Yes");
    if (!writeNumber(p.numbers[1], m)) {
      t.fault = 4;
      break;
    }
    // The OK comes a little later each time, so that the delete falls before, during and
    // after the save.
    std::this_thread::sleep_for(std::chrono::microseconds(m % 8 * 100));
    if (training.insert() == fw::kDone) {
      ++t.done;
    } else {
      ++t.refused;
      // As the form's Cancel does.
      if (training.access().cancelAutoIncrement() != fw::kDone) t.fault = 5;
    }
  }
  if (!writeNumber(p.numbers[1], 0) && t.fault == 0) t.fault = 6;
  training.close();
  return t;
}

// The member hub's side, on the calling thread with its managers made.
inline Tally deleteMembers(const Pipes& p) {
  Tally t;
  fw::FileRelationManager& members = dict::relate(dict::FileId::Customer);
  members.setForcingOpen();
  members.open();
  if (members.access().use() != fw::kDone ||
      dict::access(dict::FileId::Orders).use() != fw::kDone ||
      dict::access(dict::FileId::Patic).use() != fw::kDone)
    t.fault = 11;
  else if (::write(p.ready[1], "r", 1) != 1)
    t.fault = 12;
  std::int32_t m = 0;
  while (t.fault == 0 && readNumber(p.numbers[0], &m) && m != 0) {
    dict::record(dict::FileId::Customer).setNumber(dict::cus::CUSTNUMBER, m);
    if (members.access().tryFetch(dict::cus::KeyCustNumber) != fw::kDone) {
      t.fault = 13;  // nobody else deletes members
      break;
    }
    const fw::Result deleted = members.deleteRecord(/*ask=*/false);
    if (deleted == fw::kDone)
      ++t.done;
    else if (deleted == fw::kFailed)
      ++t.refused;
    else
      t.fault = 14;
  }
  if (m != 0 && t.fault == 0) t.fault = 15;  // the saver's end never came
  members.close();
  return t;
}

// Training records whose member is not in the member file, read once both sides are done.
inline int orphans() {
  std::set<std::int32_t> numbers;
  rt::store::DataFile members(dict::layoutOf(dict::FileId::Customer));
  EXPECT_EQ(members.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
  EXPECT_EQ(members.set(-1), rt::store::kNoError);
  while (members.next() == rt::store::kNoError)
    numbers.insert(members.buffer().number(dict::cus::CUSTNUMBER));
  rt::store::DataFile training(dict::layoutOf(dict::FileId::Orders));
  EXPECT_EQ(training.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
  EXPECT_EQ(training.set(-1), rt::store::kNoError);
  int lost = 0;
  while (training.next() == rt::store::kNoError)
    if (!numbers.contains(training.buffer().number(dict::ord::CUSTNUMBER))) ++lost;
  return lost;
}

// What both sides of a race must come to, whoever won each member: no fault, no training
// record without its member, and each member either kept with its training record or gone
// without one. The tallies are recorded for whoever looks.
inline void expectOutcome(const Tally& saved, const Tally& deleted) {
  ::testing::Test::RecordProperty("trainingSaved", saved.done);
  ::testing::Test::RecordProperty("membersDeleted", deleted.done);
  SCOPED_TRACE("saved " + std::to_string(saved.done) + ", refused " +
               std::to_string(saved.refused) + "; deleted " + std::to_string(deleted.done) +
               ", refused " + std::to_string(deleted.refused));
  ASSERT_EQ(saved.fault, 0);
  ASSERT_EQ(deleted.fault, 0);
  EXPECT_EQ(orphans(), 0);
  EXPECT_EQ(saved.done, deleted.refused);
  EXPECT_EQ(saved.refused, deleted.done);
}

}  // namespace testsupport::race
