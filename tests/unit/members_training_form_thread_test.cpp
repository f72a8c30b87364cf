// The member a training form copies in is the one chosen on its own thread: two hubs choose
// different members before either form opens, and each form gets its own hub's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dictionary/thread_data.h"
#include "framework/window_controller.h"
#include "members/procedures.h"
#include "runtime/headless_host.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

using dict::FileId;
namespace ord = dict::ord;

// Closes every training form as soon as it has opened: closing an untouched new record asks
// nothing, and leaves the record as the form made it.
class ClosingHost : public rt::HeadlessHost {
 public:
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override {
    if (snapshot->procedure == "UpdateTraining") {
      rt::window::Input close;
      close.kind = rt::window::Input::Kind::Close;
      close.window = snapshot->id;
      rt::window::deliver(close);
    }
    HeadlessHost::showWindow(std::move(snapshot));
  }
};

// Two hubs on two threads, each with its own member chosen, both before either form opens:
// each form gets its own hub's member.
TEST(TrainingFormThreads, EachFormGetsTheMemberOfItsOwnHub) {
  testsupport::TempDir dir;
  ClosingHost host;
  rt::setHost(&host);
  dict::installThreadHooks();
  rt::thread::Hooks hooks;
  hooks.start = [] {
    dict::threadData();
    if (rt::thread::current() != 1) dict::DictionaryInit();
  };
  hooks.end = [] { dict::endThreadData(); };
  rt::thread::setHooks(hooks);

  enum Step { kChosen = 1, kDone = 2 };
  struct Seen {
    std::string name;
    int number = 0;
    std::string active;
  };
  std::mutex lock;
  std::map<std::string, Seen> seen;  // by the hub's member name
  auto hub = [&](std::string name, std::string number, std::string active) {
    return [&, name, number, active] {
      dict::ThreadData& t = dict::threadData();
      t.selectedName.set(name);
      t.selectedNumber.set(number);
      t.selectedActive.set(active);
      rt::thread::post(1, {kChosen, rt::thread::current(), 0});
      rt::thread::Event e;
      if (!rt::thread::wait(e)) return;  // both hubs have chosen
      ASSERT_EQ(dict::access(FileId::Orders).primeRecord(), fw::kDone);
      t.threadRequest = fw::kInsertRequest;
      members::UpdateTraining();
      {
        const rt::store::RecordBuffer& r = dict::record(FileId::Orders);
        std::lock_guard<std::mutex> guard(lock);
        seen[name] = {std::string(rt::clip(r.text(ord::NAME))), r.number(ord::CUSTNUMBER),
                      std::string(rt::clip(r.text(ord::ACTIVE)))};
      }
      rt::thread::post(1, {kDone, rt::thread::current(), 0});
      rt::thread::wait(e);  // until the program ends
    };
  };

  ASSERT_TRUE(rt::thread::runMain([&] {
    shell::mainProgram([&] {
      const int a = rt::thread::start(hub("Adams, Ann", "11", "Yes"), 25000);
      const int b = rt::thread::start(hub("Brown, Bo", "22", "No"), 25000);
      rt::thread::Event e;
      for (int n = 0; n < 2 && rt::thread::wait(e);) n += e.code == kChosen;
      rt::thread::post(a, {});
      rt::thread::post(b, {});
      for (int n = 0; n < 2 && rt::thread::wait(e);) n += e.code == kDone;
    });
  }));

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen["Adams, Ann"].name, "Adams, Ann");
  EXPECT_EQ(seen["Adams, Ann"].number, 11);
  EXPECT_EQ(seen["Adams, Ann"].active, "Yes");
  EXPECT_EQ(seen["Brown, Bo"].name, "Brown, Bo");
  EXPECT_EQ(seen["Brown, Bo"].number, 22);
  EXPECT_EQ(seen["Brown, Bo"].active, "No");
  rt::setHost(nullptr);
}

}  // namespace
