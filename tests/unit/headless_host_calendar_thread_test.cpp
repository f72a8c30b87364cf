// The headless host's calendars: answers queued in advance or given to the calendar that
// waits, what it records of each calendar, and a waiting calendar released by the end of the
// program.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/headless_host.h"
#include "runtime/thread/threads.h"
#include "support/main_program_thread.h"

namespace {

namespace th = rt::thread;
using rt::CalendarAnswer;
using rt::HeadlessHost;
using Policy = rt::HeadlessHost::Policy;

constexpr int kQuit = testsupport::kQuitEvent;

rt::CalendarRequest calendar(const char* title, std::int32_t start) {
  rt::CalendarRequest request;
  request.title = title;
  request.start = start;
  return request;
}

TEST(HeadlessHostCalendar, QueuedAnswersGoInOrderThenNoDate) {
  HeadlessHost host;
  host.answerCalendar({true, 80000});
  host.answerCalendar({});
  EXPECT_EQ(host.pendingCalendarAnswers(), 2u);
  const struct {
    const char* title;
    CalendarAnswer expected;
  } cases[] = {
      {"first", {true, 80000}},
      {"second", {}},
      {"none queued", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host.showCalendar(calendar(c.title, 70000)), c.expected) << c.title;
  const auto shown = host.calendars();
  ASSERT_EQ(shown.size(), 3u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].request.title, cases[i].title);
    EXPECT_EQ(shown[i].request.start, 70000);
    EXPECT_EQ(shown[i].answer, cases[i].expected);
    EXPECT_TRUE(shown[i].answered);
    EXPECT_EQ(shown[i].thread, 0) << "not a program thread";
  }
  EXPECT_LT(shown[0].sequence, shown[1].sequence);
}

// Under the wait policy a calendar blocks its thread, counted idle, until it is answered, and
// the end of the program releases it with no date.
TEST(HeadlessHostCalendar, WaitPolicyBlocksUntilAnsweredOrTheProgramEnds) {
  HeadlessHost host(Policy::Wait);
  std::atomic<int> chosen{-1};
  std::atomic<bool> secondDone{false};
  CalendarAnswer second{true, 1};
  testsupport::MainProgramThread program([] {
    th::Event event;
    while (th::wait(event) && event.code != kQuit) {
    }
  });
  // Thread 2 shows two calendars one after the other.
  ASSERT_EQ(th::start(
                [&] {
                  const CalendarAnswer a = host.showCalendar(calendar("Select a Date", 80100));
                  chosen = a.chosen ? a.day : 0;
                  second = host.showCalendar(calendar("Again", 0));
                  secondDone = true;
                },
                0),
            2);
  th::waitAllIdle();
  auto shown = host.calendars();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].answered);
  EXPECT_EQ(shown[0].thread, 2);
  EXPECT_EQ(chosen, -1);

  host.answerCalendar({true, 80123});
  th::waitAllIdle();
  EXPECT_EQ(chosen, 80123);
  shown = host.calendars();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].answered);
  EXPECT_FALSE(shown[1].answered) << "the second waits";
  EXPECT_FALSE(secondDone);

  EXPECT_TRUE(program.finish());
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(second, CalendarAnswer{});
  EXPECT_EQ(host.pendingCalendarAnswers(), 0u);
}

}  // namespace
