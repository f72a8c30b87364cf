// A member deleted in one process while another process saves a training record of theirs:
// the delete and the save never both go through, so no training record is left whose member
// was deleted.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/delete_race.h"
#include "support/program.h"

using namespace testsupport;

namespace {

class DeleteRaceTest : public ProgramTest {};

// Runs `side` in a child process with managers of its own; the child closes `unused` and
// writes its tally to `out`.
pid_t startSide(const std::function<race::Tally(const race::Pipes&)>& side,
                const race::Pipes& pipes, std::initializer_list<int> unused, int out) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int fd : unused) ::close(fd);
  // No file of the parent's managers is open: the child makes its own.
  dict::endThreadData();
  dict::DictionaryInit();
  const race::Tally tally = side(pipes);
  dict::endThreadData();
  _exit(::write(out, &tally, sizeof tally) == static_cast<ssize_t>(sizeof tally) ? 0 : 1);
}

race::Tally collect(pid_t pid, int in) {
  race::Tally tally;
  tally.fault = -1;
  if (::read(in, &tally, sizeof tally) != static_cast<ssize_t>(sizeof tally)) tally.fault = -1;
  ::close(in);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return tally;
}

TEST_F(DeleteRaceTest, ADeleteAndATrainingSaveInTwoProcessesNeverBothGoThrough) {
  race::makeFiles();
  race::Pipes pipes;
  int saverOut[2];
  int deleterOut[2];
  ASSERT_EQ(::pipe(pipes.numbers), 0);
  ASSERT_EQ(::pipe(pipes.ready), 0);
  ASSERT_EQ(::pipe(saverOut), 0);
  ASSERT_EQ(::pipe(deleterOut), 0);
  const pid_t saver = startSide(
      race::saveTraining, pipes,
      {pipes.numbers[0], pipes.ready[1], saverOut[0], deleterOut[0], deleterOut[1]}, saverOut[1]);
  ASSERT_GE(saver, 0);
  const pid_t deleter = startSide(
      race::deleteMembers, pipes,
      {pipes.numbers[1], pipes.ready[0], saverOut[0], saverOut[1], deleterOut[0]}, deleterOut[1]);
  ASSERT_GE(deleter, 0);
  for (int fd : {pipes.numbers[0], pipes.numbers[1], pipes.ready[0], pipes.ready[1], saverOut[1],
                 deleterOut[1]})
    ::close(fd);
  const race::Tally saved = collect(saver, saverOut[0]);
  const race::Tally deleted = collect(deleter, deleterOut[0]);

  race::expectOutcome(saved, deleted);
}

}  // namespace
