// What the spreadsheet export's tests share: a headless host that records the boxes shown, and
// a fresh stand-in application world for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/headless_host.h"
#include "runtime/host.h"
#include "sheet_export/spreadsheet_app.h"
#include "sheet_export/spreadsheet_automation.h"

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet::SpreadsheetApp::resetAll();
    rt::setHost(&host_);
  }
  void TearDown() override {
    rt::setHost(nullptr);
    sheet::SpreadsheetApp::resetAll();
  }

  // "caption: text" of every box shown, oldest first; the list is emptied.
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& b : host_.shown()) out.push_back(b.title + ": " + b.text);
    host_.clearShown();
    return out;
  }

  // An object connected as the program connects.
  void connect(sheet::SpreadsheetAutomation& xl) {
    ASSERT_EQ(xl.connect(true, false, true, false), sheet::kDone);
  }

  rt::HeadlessHost host_;
};

using Boxes = std::vector<std::string>;
