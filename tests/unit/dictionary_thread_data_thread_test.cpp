// Each program thread has its own files, buffers, managers and message values; thread 1 gets
// its managers from the main program only.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/error_manager.h"
#include "runtime/headless_host.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

using dict::FileId;
namespace cus = dict::cus;

namespace {

enum Step { kWritten = 1, kDone = 2 };

TEST(ThreadDataTest, ThreadsKeepTheirOwnBuffersManagersAndMessageValues) {
  testsupport::TempDir dir;
  rt::HeadlessHost host;
  rt::setHost(&host);

  std::atomic<bool> managersBeforeMain{true}, managersInMain{false};
  std::atomic<int> endsWithManagersLeft{0}, ends{0};
  std::mutex lock;
  std::vector<std::string> buffersSeen;
  std::vector<std::string> procedures;

  dict::installThreadHooks();
  rt::thread::Hooks hooks;
  hooks.start = [] {
    dict::threadData();
    if (rt::thread::current() != 1) dict::DictionaryInit();
  };
  hooks.end = [&] {
    dict::endThreadData();
    ++ends;
    if (dict::hasManagers()) ++endsWithManagersLeft;
  };
  rt::thread::setHooks(hooks);

  // Two list threads put their own member into their buffer, wait until both have, read their
  // buffer back and show a message naming a file of their own.
  auto listThread = [&](const char* name, const char* file) {
    return [&, name, file] {
      if (!dict::hasManagers()) return;
      fw::errorManager().pushProcedure(name);
      dict::relate(FileId::Customer).open();  // left open: the thread's end closes it
      dict::record(FileId::Customer).setText(cus::LASTNAME, name);
      rt::thread::post(1, {kWritten, rt::thread::current(), 0});
      rt::thread::Event e;
      if (!rt::thread::wait(e)) return;  // both have written
      {
        std::lock_guard<std::mutex> guard(lock);
        buffersSeen.emplace_back(rt::clip(dict::record(FileId::Customer).text(cus::LASTNAME)));
      }
      fw::errorManager().setFileName(file);
      static_cast<void>(fw::errorManager().message(fw::Msg::kAccessDenied));
      rt::thread::post(1, {kDone, rt::thread::current(), 0});
      rt::thread::wait(e);  // until the program ends
    };
  };

  ASSERT_TRUE(rt::thread::runMain([&] {
    managersBeforeMain = dict::hasManagers();
    shell::mainProgram([&] {
      managersInMain = dict::hasManagers();
      const int a = rt::thread::start(listThread("Adams", "ALPHA"), 25000);
      const int b = rt::thread::start(listThread("Brown", "BRAVO"), 25000);
      ASSERT_GT(a, 1);
      ASSERT_GT(b, 1);
      rt::thread::Event e;
      for (int n = 0; n < 2 && rt::thread::wait(e);) n += e.code == kWritten;
      rt::thread::post(a, {});
      rt::thread::post(b, {});
      for (int n = 0; n < 2 && rt::thread::wait(e);) n += e.code == kDone;
      for (const auto& p : fw::errorManager().procedures()) procedures.push_back(p.name);
    });
  }));

  std::sort(buffersSeen.begin(), buffersSeen.end());
  EXPECT_EQ(buffersSeen, (std::vector<std::string>{"Adams", "Brown"}));
  std::sort(procedures.begin(), procedures.end());
  EXPECT_EQ(procedures, (std::vector<std::string>{"Adams", "Brown"}));
  EXPECT_FALSE(managersBeforeMain);
  EXPECT_TRUE(managersInMain);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(endsWithManagersLeft, 0);

  // Each box names the file of the thread that showed it.
  const auto shown = host.shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& box : shown) {
    const bool alpha = box.text.find("ALPHA") != std::string::npos;
    const bool bravo = box.text.find("BRAVO") != std::string::npos;
    EXPECT_NE(alpha, bravo) << box.text;
  }
  EXPECT_NE(shown[0].thread, shown[1].thread);
  EXPECT_NE(shown[0].text, shown[1].text);
  rt::setHost(nullptr);
}

}  // namespace
