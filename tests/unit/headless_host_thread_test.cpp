// The headless host: scripted answers, the two policies, what it records; and the fallback
// host of a process that set none.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "runtime/headless_host.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "support/main_program_thread.h"

namespace {

namespace th = rt::thread;
using rt::HeadlessHost;
using Policy = rt::HeadlessHost::Policy;

constexpr int kQuit = testsupport::kQuitEvent;
constexpr int kShow = 2;

rt::MessageBox makeBox(const char* title, unsigned buttons, rt::Button defaultButton) {
  rt::MessageBox box;
  box.title = title;
  box.text = std::string(title) + " text\nsecond line";
  box.icon = rt::BoxIcon::Question;
  box.buttons = buttons;
  box.defaultButton = defaultButton;
  return box;
}

// The main program on an OS thread of its own, driven from the test's thread.
using Program = testsupport::MainProgramThread;

// Serves events; on kShow shows a box through the host and keeps the answer.
struct BoxShower {
  HeadlessHost& host;
  std::atomic<int> last{-1};

  void operator()() {
    th::Event event;
    while (th::wait(event) && event.code != kQuit) {
      if (event.code == kShow)
        last = host.showMessage(makeBox("Shown", rt::kButtonYes | rt::kButtonNo, rt::kButtonNo));
    }
  }
};

class HeadlessHostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    rt::setHost(nullptr);
    th::setHooks({});
  }
};

TEST_F(HeadlessHostTest, QueuedAnswersGoInOrderThenTheDefault) {
  HeadlessHost host;
  host.answer(rt::kButtonYes);
  host.answer(rt::kButtonCancel);
  struct Case {
    const char* title;
    unsigned buttons;
    rt::Button defaultButton;
    rt::Button expected;
  };
  const Case cases[] = {
      {"first", rt::kButtonYes | rt::kButtonNo, rt::kButtonNo, rt::kButtonYes},
      {"second", rt::kButtonOk | rt::kButtonCancel, rt::kButtonOk, rt::kButtonCancel},
      {"third", rt::kButtonYes | rt::kButtonNo, rt::kButtonNo, rt::kButtonNo},
      {"fourth", rt::kButtonOk, rt::kButtonOk, rt::kButtonOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.showMessage(makeBox(c.title, c.buttons, c.defaultButton)), c.expected)
        << c.title;
  }
  EXPECT_EQ(host.pendingAnswers(), 0u);

  const auto shown = host.shown();
  ASSERT_EQ(shown.size(), std::size(cases));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const rt::MessageBox box = makeBox(cases[i].title, cases[i].buttons, cases[i].defaultButton);
    EXPECT_EQ(shown[i].title, box.title);
    EXPECT_EQ(shown[i].text, box.text);
    EXPECT_EQ(shown[i].icon, box.icon);
    EXPECT_EQ(shown[i].buttons, box.buttons);
    EXPECT_EQ(shown[i].defaultButton, box.defaultButton);
    EXPECT_EQ(shown[i].thread, 0) << "the test's thread is not a program thread";
    EXPECT_TRUE(shown[i].answered);
    EXPECT_EQ(shown[i].answer, cases[i].expected);
  }
  host.clearShown();
  EXPECT_TRUE(host.shown().empty());
}

TEST_F(HeadlessHostTest, RecordsWhichProgramThreadShowedTheBox) {
  HeadlessHost host;
  rt::setHost(&host);
  ASSERT_EQ(&rt::host(), &host);
  BoxShower shower{host};
  Program program(std::ref(shower));
  const int other = th::start(std::ref(shower), 0);
  ASSERT_EQ(other, 2);
  th::post(1, {kShow});
  th::waitAllIdle();
  th::post(other, {kShow});
  th::waitAllIdle();
  const auto shown = host.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].thread, 1);
  EXPECT_EQ(shown[1].thread, other);
}

// Under the wait policy a box blocks its thread, counted idle, until an answer comes; the
// oldest waiting box gets the first answer, and the thread is busy as soon as it is answered.
TEST_F(HeadlessHostTest, WaitPolicyBlocksUntilAnswered) {
  HeadlessHost host(Policy::Wait);
  std::latch release(1);
  std::atomic<int> mainAnswer{-1};
  BoxShower shower{host};
  Program program([&] {
    mainAnswer =
        host.showMessage(makeBox("Main", rt::kButtonOk | rt::kButtonCancel, rt::kButtonOk));
    release.wait();
    th::Event event;
    while (th::wait(event) && event.code != kQuit) {
    }
  });
  th::waitAllIdle();
  const int other = th::start(std::ref(shower), 0);
  ASSERT_NE(other, 0);
  th::post(other, {kShow});
  th::waitAllIdle();

  auto shown = host.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].answered);
  EXPECT_FALSE(shown[1].answered);
  EXPECT_EQ(mainAnswer, -1);

  host.answer(rt::kButtonCancel);  // to thread 1's box, which waits longest
  EXPECT_FALSE(th::allIdle()) << "thread 1 is busy from the answer on, awake or not";
  release.count_down();
  th::waitAllIdle();
  EXPECT_EQ(mainAnswer, rt::kButtonCancel);
  EXPECT_EQ(shower.last, -1);

  host.answer(rt::kButtonYes);
  th::waitAllIdle();
  EXPECT_EQ(shower.last, rt::kButtonYes);

  host.answer(rt::kButtonNo);  // queued before the box: no waiting
  th::post(other, {kShow});
  th::waitAllIdle();
  EXPECT_EQ(shower.last, rt::kButtonNo);
  EXPECT_EQ(host.pendingAnswers(), 0u);

  shown = host.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].thread, 1);
  EXPECT_EQ(shown[0].answer, rt::kButtonCancel);
  EXPECT_EQ(shown[1].thread, other);
  EXPECT_EQ(shown[1].answer, rt::kButtonYes);
  EXPECT_EQ(shown[2].answer, rt::kButtonNo);
  for (const auto& box : shown) EXPECT_TRUE(box.answered);
}

// The end of the program closes a waiting box with no answer, so that its thread reaches
// its end; a box shown while the threads end does not wait at all.
TEST_F(HeadlessHostTest, WaitPolicyIsReleasedByTheEndOfTheProgram) {
  HeadlessHost host(Policy::Wait);
  std::atomic<int> endBoxAnswer{-1};
  std::atomic<bool> endRan{false};
  th::setHooks({{}, [&] {
                  if (th::current() != 2) return;
                  endBoxAnswer = host.showMessage(makeBox("At end", rt::kButtonOk, rt::kButtonOk));
                  endRan = true;
                }});
  BoxShower shower{host};
  Program program([] {
    th::Event event;
    while (th::wait(event) && event.code != kQuit) {
    }
  });
  ASSERT_EQ(th::start(std::ref(shower), 0), 2);
  th::post(2, {kShow});
  th::waitAllIdle();
  ASSERT_EQ(host.shown().size(), 1u);

  EXPECT_TRUE(program.finish());
  EXPECT_EQ(shower.last, rt::kButtonNone);
  EXPECT_TRUE(endRan);
  EXPECT_EQ(endBoxAnswer, rt::kButtonNone);
  const auto shown = host.shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& box : shown) {
    EXPECT_TRUE(box.answered);
    EXPECT_EQ(box.answer, rt::kButtonNone);
  }
}

TEST_F(HeadlessHostTest, FallbackAnswersTheDefaultAndWritesTheBoxToStderr) {
  rt::setHost(nullptr);
  ::testing::internal::CaptureStderr();
  const rt::Button answer =
      rt::host().showMessage(makeBox("Fallback", rt::kButtonYes | rt::kButtonNo, rt::kButtonNo));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Fallback] Fallback text | second line {Yes No} -> No\n");
  EXPECT_EQ(answer, rt::kButtonNo);
}

}  // namespace
