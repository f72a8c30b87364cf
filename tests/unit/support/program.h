// A program thread's world for tests: a fresh working folder, the headless host answering
// message boxes, the dictionary's managers for the calling thread and a set clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/error_manager.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "support/temp_dir.h"

namespace testsupport {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::setHost(&host);
    rt::setClock(rt::dayNumber(2024, 3, 14), rt::timeOfDay(10, 0, 0), /*frozen=*/true);
    dict::DictionaryInit();
  }
  void TearDown() override {
    dict::endThreadData();
    rt::resetClock();
    rt::setHost(nullptr);
  }

  // Titles and texts of the boxes shown since the last call.
  std::vector<std::pair<std::string, std::string>> takeShown() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& box : host.shown()) out.emplace_back(box.title, box.text);
    host.clearShown();
    return out;
  }

  TempDir dir;
  rt::HeadlessHost host;
};

}  // namespace testsupport
