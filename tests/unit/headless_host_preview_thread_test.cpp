// The headless host's previews: the pages each choice prints, a choice queued in advance or
// given to the preview that waits, the count of pages printed, and a waiting preview released
// by the end of the program with nothing printed.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "runtime/headless_host.h"
#include "runtime/thread/threads.h"
#include "support/main_program_thread.h"

namespace {

namespace th = rt::thread;
using rt::HeadlessHost;
using Choice = rt::HeadlessHost::PreviewChoice;
using Policy = rt::HeadlessHost::Policy;

rt::PreviewRequest preview(int pages) {
  auto model = std::make_shared<rt::report::PageModel>();
  model->title = "courses Report";
  for (int n = 1; n <= pages; ++n) {
    rt::report::Page page;
    page.number = n;
    model->pages.push_back(std::move(page));
  }
  rt::PreviewRequest request;
  request.pages = std::move(model);
  request.previewPlace.known = true;
  request.previewPlace.at = {10, 20, 300, 200};
  return request;
}

TEST(HeadlessHostPreview, EachChoicePrintsItsPagesOfThoseThereAre) {
  const struct {
    Choice choice;
    std::vector<int> printed;
  } cases[] = {
      {{Choice::Kind::Close, {}}, {}},
      {{Choice::Kind::PrintAll, {}}, {1, 2, 3}},
      {{Choice::Kind::PrintPages, {2}}, {2}},
      {{Choice::Kind::PrintPages, {3, 4}}, {3}},  // there is no page 4
      {{Choice::Kind::PrintCurrent, {}}, {1}},    // a preview opens at page 1
  };
  HeadlessHost host;
  int total = 0;
  for (const auto& c : cases) {
    host.answerPreview(c.choice);
    const rt::PreviewAnswer answer = host.showPreview(preview(3));
    EXPECT_EQ(answer.printed, c.printed);
    // The preview opens maximised where it stood before.
    EXPECT_TRUE(answer.previewPlace.known);
    EXPECT_TRUE(answer.previewPlace.maximized);
    EXPECT_EQ(answer.previewPlace.at.x, 10);
    total += static_cast<int>(c.printed.size());
  }
  EXPECT_EQ(host.printedPages(), total);
  // None queued: left at once, nothing printed.
  EXPECT_TRUE(host.showPreview(preview(3)).printed.empty());
  EXPECT_EQ(host.previews().size(), std::size(cases) + 1);
}

TEST(HeadlessHostPreview, WaitPolicyBlocksUntilAnsweredOrTheProgramEnds) {
  HeadlessHost host(Policy::Wait);
  std::atomic<int> firstPrinted{-1};
  std::atomic<bool> secondDone{false};
  rt::PreviewAnswer second;
  second.printed = {9};
  testsupport::MainProgramThread program([] {
    th::Event event;
    while (th::wait(event) && event.code != testsupport::kQuitEvent) {
    }
  });
  ASSERT_EQ(th::start(
                [&] {
                  firstPrinted = static_cast<int>(host.showPreview(preview(2)).printed.size());
                  second = host.showPreview(preview(1));
                  secondDone = true;
                },
                0),
            2);
  th::waitAllIdle();
  auto shown = host.previews();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].answered);
  EXPECT_EQ(shown[0].thread, 2);

  host.answerPreview({Choice::Kind::PrintAll, {}});
  th::waitAllIdle();
  EXPECT_EQ(firstPrinted, 2);
  EXPECT_EQ(host.printedPages(), 2);
  ASSERT_EQ(host.previews().size(), 2u);
  EXPECT_FALSE(secondDone);

  EXPECT_TRUE(program.finish());
  EXPECT_TRUE(secondDone);
  EXPECT_TRUE(second.printed.empty());
  EXPECT_EQ(host.printedPages(), 2);
}

}  // namespace
