// The windows that read two files at once, on a medium the program may not write: a read-only
// mount, and a folder the user may not write (the owner's data, seen by another user). Each
// file opens for reading after "Access Denied"; the member hub and the historic window list
// their rows and close; a save fails with its notice, and nothing ends the program.
//
// The data are written through the program's own managers before the medium becomes read-only.
// Each window then runs in a child process (as nobody for the folder), which reports every box
// it shows.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/files.h"
#include "dictionary/thread_data.h"
#include "exercises/historic.h"
#include "members/member_hub.h"
#include "support/child_process.h"
#include "support/insert_record.h"
#include "support/program.h"

namespace {

using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;
namespace pat = dict::pat;
namespace rw = rt::window;

// Three active members, a training record each; Adams and O'Brien took part in the one
// exercise.
void writeData() {
  const auto add = testsupport::insertRecord;
  const char* names[][2] = {{"Adams", "Alice"}, {"O'Brien", "Bob"}, {"Clark", "Cora"}};
  for (const auto& name : names) {
    add(FileId::Customer, [&](rt::store::RecordBuffer& r) {
      r.setText(cus::LASTNAME, name[0]);
      r.setText(cus::FIRSTNAME, name[1]);
      r.setText(cus::ACTIVEMEMBER, "Yes");
    });
  }
  for (int member = 1; member <= 3; ++member) {
    add(FileId::Orders, [&](rt::store::RecordBuffer& r) {
      r.setNumber(ord::CUSTNUMBER, member);
      r.setText(ord::NAME, names[member - 1][0]);
      r.setText(ord::TRANINIG, "CPR");
    });
  }
  add(FileId::Exercise,
      [](rt::store::RecordBuffer& r) { r.setText(dict::exe::NAME, "Harbour Drill"); });
  for (int member = 1; member <= 2; ++member) {
    add(FileId::Patic, [&](rt::store::RecordBuffer& r) {
      r.setNumber(pat::CUSNUMBER, member);
      r.setText(pat::NAME, names[member - 1][0]);
      r.setText(pat::EXNAME, "Harbour Drill");
      r.setDate(pat::DATE, rt::dayNumber(2024, 2, 1));
    });
  }
}

void chooseTab(rw::Window& window, const char* sheet, int tab) {
  rw::Input in;
  in.kind = rw::Input::Kind::ChooseTab;
  in.window = window.id();
  in.control = window.control(sheet);
  in.row = tab;
  if (!rw::deliver(in)) _exit(50);
}

// The member hub: both lists filled, then a member's change refused. Returns 0 when its
// checks pass.
int memberHub() {
  {
    members::DrivenHub hub(members::darkHub());
    if (hub.memberRows() != 3) return 10;
    chooseTab(hub.window(), "?CURRENTTAB:2", 5);  // "All": every member's training records
    hub.pump();
    if (hub.trainingRows() != 3) return 11;
  }
  // The member form's save of a change.
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  members.open();
  members.access().buffer().setNumber(cus::CUSTNUMBER, 1);
  if (members.access().tryFetch(cus::KeyCustNumber) != fw::kDone) return 12;
  members.access().buffer().setText(cus::CITY, "Halifax");
  if (members.change(/*fromForm=*/true) == fw::kDone) return 13;
  members.close();
  return 0;
}

class DrivenHistoric : public exercises::HistoricWindow {
 public:
  DrivenHistoric() : HistoricWindow(exercises::kHistoricDark) {}
  ~DrivenHistoric() override { kill(); }
  bool open() { return init() == kContinue; }
  void pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) return;
  }
};

// The historic window: both lists filled, then a participation's insert refused.
int historicWindow() {
  {
    DrivenHistoric historic;
    if (!historic.open()) return 20;
    historic.pump();
    if (historic.participations() != 2) return 21;
    if (historic.neverExercised() != 1) return 22;  // Clark
  }
  fw::FileAccessManager& participations = dict::access(FileId::Patic);
  participations.open();
  participations.buffer().clear();
  participations.buffer().setNumber(pat::CUSNUMBER, 3);
  participations.buffer().setText(pat::NAME, "Clark");
  if (participations.insert() == fw::kDone) return 23;
  participations.close();
  return 0;
}

std::string accessDenied(const char* file) {
  return std::string("Access Denied: Could not get write access to ") + file +
         " so trying read-only.\n";
}

struct WindowCase {
  const char* name;
  int (*run)();
  std::string boxes;  // every box the window and its save show, one line each
};

const WindowCase kWindows[] = {
    {"MemberHub", memberHub,
     accessDenied("CUSTOMER") + accessDenied("ORDERS") +
         "Record was not updated: An error (Access Denied (5)) was experienced when making "
         "changes to the CUSTOMER file.\n"},
    {"Historic", historicWindow,
     accessDenied("CUSTOMER") + accessDenied("EXERCISE") + accessDenied("PATIC") +
         "Record Insert Error: An error was experienced during the creation of a record. "
         "File: PATIC Error: Access Denied (5).\n"},
};

enum class Medium {
  ReadOnlyMount,
  FolderOfAnotherUser,
  // The same while its owner has the files open for writing: their logs lie beside them.
  FolderWhileItsOwnerWorks,
};

class ReadOnlyMediaTest
    : public testsupport::ProgramTest,
      public ::testing::WithParamInterface<std::tuple<Medium, const WindowCase*>> {
 protected:
  void TearDown() override {
    std::filesystem::current_path(dir.path());
    if (mounted_ && ::umount2(media_.c_str(), 0) != 0) {
      EXPECT_EQ(::umount2(media_.c_str(), MNT_DETACH), 0) << std::strerror(errno);
    }
    ProgramTest::TearDown();
  }

  // The data on the medium, which the test then enters; false when the medium cannot be made
  // here (the test is skipped): a mount, or another user's folder, needs root.
  bool makeMedium(Medium medium) {
    if (::geteuid() != 0) return false;
    media_ = dir.path() / "media";
    std::filesystem::create_directory(media_);
    if (medium == Medium::ReadOnlyMount) {
      if (::mount("tmpfs", media_.c_str(), "tmpfs", 0, "size=8m") != 0) return false;
      mounted_ = true;
    }
    std::filesystem::current_path(media_);
    writeData();
    // Every file closed, so that nothing holds the medium open for writing.
    dict::endThreadData();
    dict::DictionaryInit();
    const bool readOnly =
        medium == Medium::ReadOnlyMount
            ? ::mount(nullptr, media_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
            : ::chmod(dir.path().c_str(), 0755) == 0 && ::chmod(media_.c_str(), 0555) == 0;
    EXPECT_TRUE(readOnly) << std::strerror(errno);
    if (medium == Medium::FolderWhileItsOwnerWorks) {
      for (FileId id : {FileId::Customer, FileId::Orders, FileId::Exercise, FileId::Patic}) {
        owner_.push_back(std::make_unique<rt::store::DataFile>(dict::layoutOf(id)));
        EXPECT_EQ(owner_.back()->open(rt::store::OpenMode::ReadWrite), rt::store::kNoError);
      }
    }
    return true;
  }

  std::filesystem::path media_;
  bool mounted_ = false;
  std::vector<std::unique_ptr<rt::store::DataFile>> owner_;  // the owner's open files
};

TEST_P(ReadOnlyMediaTest, WindowsListTheirRowsAndASaveSaysItFailed) {
  const auto [medium, window] = GetParam();
  if (!makeMedium(medium)) {
    GTEST_SKIP() << "cannot mount a file system or be another user here";
  }
  ASSERT_FALSE(HasFailure());
  const testsupport::ChildOutcome out =
      testsupport::runInChild(medium != Medium::ReadOnlyMount, window->run);
  EXPECT_TRUE(out.exited) << "the window aborted";
  EXPECT_EQ(out.exitCode, 0) << "the check that failed (100: cannot be nobody)";
  EXPECT_EQ(out.boxes, window->boxes);
}

std::string caseName(Medium medium) {
  switch (medium) {
    case Medium::ReadOnlyMount:
      return "Mount";
    case Medium::FolderOfAnotherUser:
      return "Folder";
    case Medium::FolderWhileItsOwnerWorks:
      return "FolderInUse";
  }
  return {};
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyMediaTest,
                         ::testing::Combine(::testing::Values(Medium::ReadOnlyMount,
                                                              Medium::FolderOfAnotherUser,
                                                              Medium::FolderWhileItsOwnerWorks),
                                            ::testing::Values(&kWindows[0], &kWindows[1])),
                         [](const auto& info) {
                           return caseName(std::get<0>(info.param)) + std::get<1>(info.param)->name;
                         });

}  // namespace
