// A member deleted on one thread while another thread saves a training record of theirs: the
// delete and the save never both go through, so no training record is left whose member was
// deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "support/delete_race.h"
#include "support/program.h"

using namespace testsupport;

namespace {

class DeleteRaceThreadTest : public ProgramTest {};

TEST_F(DeleteRaceThreadTest, ADeleteAndATrainingSaveOnTwoThreadsNeverBothGoThrough) {
  race::makeFiles();
  race::Pipes pipes;
  ASSERT_EQ(::pipe(pipes.numbers), 0);
  ASSERT_EQ(::pipe(pipes.ready), 0);
  race::Tally saved;
  race::Tally deleted;
  std::thread saver([&] {
    dict::DictionaryInit();
    saved = race::saveTraining(pipes);
    dict::endThreadData();
  });
  std::thread deleter([&] {
    dict::DictionaryInit();
    deleted = race::deleteMembers(pipes);
    dict::endThreadData();
  });
  saver.join();
  deleter.join();
  for (int fd : {pipes.numbers[0], pipes.numbers[1], pipes.ready[0], pipes.ready[1]}) ::close(fd);

  race::expectOutcome(saved, deleted);
  // Each refusal said why, and nothing else was shown.
  int restricted = 0;
  int memberGone = 0;
  for (const auto& [title, text] : takeShown()) {
    if (title == "Referential Integrity Delete Error")
      ++restricted;
    else if (title == "Field contents error")
      ++memberGone;
    else
      ADD_FAILURE() << title << ": " << text;
  }
  EXPECT_EQ(restricted, deleted.refused);
  EXPECT_EQ(memberGone, saved.refused);
}

}  // namespace
