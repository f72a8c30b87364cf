// Two lists on two program threads, each with its own search: typing into one never narrows
// the other, and each shows its own search text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/headless_host.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "support/list_window.h"
#include "support/main_program_thread.h"
#include "support/temp_dir.h"

namespace {

namespace rw = rt::window;
using Snapshot = std::shared_ptr<const rw::WindowSnapshot>;

// Passed as the stack argument to rt::thread::start for each of the two list threads.
constexpr std::size_t kListStack = 25000;

// The instructors list, run as a list procedure started from the frame runs.
void instructorList() {
  // Each thread builds its own list procedure over the Employee file. The BrowseManager takes the
  // scope from dict::threadData() of the thread running it, so the two lists' search state is kept
  // apart.
  testsupport::ListProcedure list({});
  list.addFile(dict::relate(dict::FileId::Employee));
  fw::BrowseManager browse(list, dict::relate(dict::FileId::Employee), testsupport::instructors(),
                           dict::threadData().scope);
  (void)list.run();
}

// Picks out only the windows whose procedure is "TestList", in the order the host reports them;
// other open windows are skipped.
std::vector<Snapshot> lists(const rt::HeadlessHost& host) {
  std::vector<Snapshot> out;
  for (const auto& w : host.openWindows())
    if (w->procedure == "TestList") out.push_back(w);
  return out;
}

std::vector<std::string> firstCells(const Snapshot& w) {
  std::vector<std::string> out;
  // Yields an empty vector when the browse control is absent or has no rows yet, so a list that
  // has not filled compares unequal instead of crashing.
  const auto* list = w->control("?BROWSE:1");
  if (list != nullptr && list->rows)
    for (std::size_t r = 0; r < list->rows->size(); ++r)
      out.emplace_back(rt::clip(list->rows->cell(r, 0)));
  return out;
}

void typeInto(const Snapshot& w, const std::string& text) {
  for (char c : text) {
    rw::Input in;
    in.kind = rw::Input::Kind::Key;
    in.window = w->id;
    in.control = 1;
    in.key = rw::keyOfCharacter(static_cast<unsigned char>(c));
    in.text = std::string(1, c);
    // Each character goes in as its own key input to control 1 of the window. Waiting for all
    // threads to go idle after every key makes the owning list finish reacting before the next key
    // arrives.
    ASSERT_TRUE(rw::deliver(in));
    rt::thread::waitAllIdle();
  }
}

TEST(TwoListsTest, ListsOnTwoThreadsKeepTheirOwnSearchTexts) {
  testsupport::TempDir dir;
  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::installThreadHooks();
  {
    testsupport::MainProgramThread program([] {
      dict::DictionaryInit();
      for (const char* name : {"Adams", "Baker", "O'Brien", "Brown", "Smith-Jones"})
        testsupport::addInstructor(name, "", "");
      // Both lists are started from the same program thread; a zero return from start counts as
      // failure.
      for (int i = 0; i < 2; ++i) EXPECT_NE(rt::thread::start(instructorList, kListStack), 0);
      rt::thread::Event e;
      // Keeps the program thread alive, taking events until the quit event arrives or wait reports
      // no more.
      while (rt::thread::wait(e) && e.code != testsupport::kQuitEvent) {
      }
    });
    // Both lists open and filled.
    std::vector<Snapshot> windows;
    // Polls up to 1000 times, sleeping 5 ms between misses, because the list threads open their
    // windows asynchronously.
    for (int tries = 0; tries < 1000 && windows.size() < 2; ++tries) {
      rt::thread::waitAllIdle();
      windows = lists(host);
      if (windows.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0]->thread, windows[1]->thread);

    typeInto(windows[0], "br");
    typeInto(windows[1], "-");
    // Fetched again by id after typing, so the checks see each window's state after the keys were
    // handled.
    const Snapshot first = host.window(windows[0]->id);
    const Snapshot second = host.window(windows[1]->id);
    ASSERT_TRUE(first && second);
    // Baker is dropped and O'Brien kept by "br", so the expectation implies a match anywhere in
    // the name, ignoring case. The other list still shows only its own "-" match, Smith-Jones.
    EXPECT_EQ(firstCells(first), (std::vector<std::string>{"Brown", "O'Brien"}));
    EXPECT_EQ(firstCells(second), (std::vector<std::string>{"Smith-Jones"}));
    EXPECT_EQ(first->control("?FILTERENTRY:1")->value, "br");
    EXPECT_EQ(second->control("?FILTERENTRY:1")->value, "-");
    EXPECT_TRUE(program.finish());
  }
  // Cleared only after the block ends, when the program thread has finished and no thread can
  // still reach the host.
  rt::setHost(nullptr);
}

}  // namespace
