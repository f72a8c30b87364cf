#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sheet_fixture.h"

namespace {

using sheet::SpreadsheetApp;
using sheet::SpreadsheetAutomation;

TEST_F(SheetTest, ConnectAttachesToTheRunningApplicationOrStartsOne) {
  struct Case {
    const char* name;
    bool running, installed, forceNew;
    int result;
    std::size_t instances;
    Boxes boxes;
  };
  // A running case starts the application through getServer before connect, so connect attaches to
  // it and the count stays 1. forceNew starts a second application beside it. When the application
  // is not installed, connect returns -2, starts nothing and shows a single box.
  const Case cases[] = {
      {"none running", false, true, false, 0, 1, {}},
      {"one running", true, true, false, 0, 1, {}},
      {"forced new", true, true, true, 0, 2, {}},
      {"not installed", false, false, false, -2, 0, {"CoCreateInstance: Class not registered"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpreadsheetApp::resetAll();
    std::shared_ptr<SpreadsheetApp> before;
    bool isNew = false;
    if (c.running) {
      ASSERT_FALSE(SpreadsheetApp::getServer(false, before, isNew).failed());
    }
    SpreadsheetApp::setInstalled(c.installed);
    SpreadsheetAutomation xl;
    EXPECT_EQ(xl.connect(true, false, true, c.forceNew), c.result);
    EXPECT_EQ(SpreadsheetApp::instances().size(), c.instances);
    EXPECT_EQ(boxes(), c.boxes);
    // Only a connect that succeeded has an application to check. That application ends up visible
    // and under user control, whether connect found it or started it.
    if (c.result != 0) continue;
    if (c.running && !c.forceNew) {
      EXPECT_EQ(xl.application(), before);
    }
    EXPECT_TRUE(xl.application()->visible());
    EXPECT_TRUE(xl.application()->userControl());
  }
}

TEST_F(SheetTest, ConnectReportsEachFailedStepUnderItsName) {
  struct Case {
    const char* member;
    sheet::HResult hr;
    const char* description;
    int result;
    Boxes boxes;
    bool attached;  // the application is held though connect failed later
  };
  // Each case makes one named step of connect fail once. The box caption is that step's own label,
  // which need not match the member name. A description, when given, replaces the system text.
  // Failures up to Workbooks return -2. Later failures only show their box, and connect still
  // returns 0. Only the first step's failure leaves no application held.
  const Case cases[] = {
      {"QueryInterface(_Application)",
       sheet::kErrNoInterface,
       "",
       -2,
       {"QueryIUnkInterface: No such interface supported"},
       false},
      // No system text and no description: the code itself.
      {"Workbooks",
       sheet::kErrRefused,
       "",
       -2,
       {"GetWorkbooks: Unknown Error! ErrorCode=800A03ECH"},
       true},
      {"Workbooks", sheet::kErrRefused, "Busy", -2, {"GetWorkbooks: Busy"}, true},
      {"International", sheet::kErrFail, "", 0, {"International: Unspecified error"}, true},
      {"GetLocaleInfoA",
       sheet::kErrInvalidArg,
       "",
       0,
       {"ERROR: Error: The parameter is incorrect."},
       true},
      {"Visible", sheet::kErrFail, "", 0, {"Visible: Unspecified error"}, true},
      {"UserControl", sheet::kErrFail, "", 0, {"uControl: Unspecified error"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    SpreadsheetApp::resetAll();
    std::shared_ptr<SpreadsheetApp> app;
    bool isNew = false;
    // The application runs before connect, so failOnce is set on the same instance that connect
    // attaches to.
    ASSERT_FALSE(SpreadsheetApp::getServer(false, app, isNew).failed());
    app->failOnce(c.member, c.hr, c.description);
    SpreadsheetAutomation xl;
    EXPECT_EQ(xl.connect(true, false, true, false), c.result);
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(xl.connected(), c.attached);
  }
}

TEST_F(SheetTest, ConnectReadsTheInternationalSettings) {
  SpreadsheetAutomation xl;
  connect(xl);
  const sheet::InternationalSettings& intl = xl.international();
  EXPECT_EQ(intl.XLGENFORMATSTR, "General");
  EXPECT_EQ(intl.XLUPPERR, "R");
  EXPECT_EQ(intl.XLUPPERC, "C");
  EXPECT_EQ(intl.XLDECIMALSEPARATOR, ".");
  EXPECT_EQ(intl.XLTHOUSANDSSEPARATOR, ",");
  EXPECT_EQ(intl.XLCURRENCYCODE, "$");
  EXPECT_EQ(intl.XLCURRENCYPOSITIVE, "0");
}

TEST_F(SheetTest, InternationalAnswersTheFixedSettings) {
  SpreadsheetAutomation xl;
  connect(xl);
  struct Case {
    std::int32_t index;
    int result;
    const char* value;
  };
  // Each listed index gives back a fixed string and returns 0. Index 99 is none of them: it
  // returns -1, leaves the string as "untouched" and causes the one box checked after the loop.
  const Case cases[] = {
      {3, 0, "."},  {4, 0, ","},  {5, 0, ","},        {6, 0, "R"},
      {7, 0, "C"},  {17, 0, "/"}, {18, 0, ":"},       {19, 0, "y"},
      {20, 0, "m"}, {21, 0, "d"}, {22, 0, "h"},       {23, 0, "m"},
      {24, 0, "s"}, {25, 0, "$"}, {26, 0, "General"}, {99, -1, "untouched"},
  };
  for (const Case& c : cases) {
    std::string value = "untouched";
    EXPECT_EQ(xl.International(c.index, value), c.result) << c.index;
    EXPECT_EQ(value, c.value) << c.index;
  }
  EXPECT_EQ(boxes(), Boxes{"International: Unknown Error! ErrorCode=800A03ECH"});
}

TEST_F(SheetTest, PropertiesWithoutAConnectionAnswerMissingQuietly) {
  SpreadsheetAutomation xl;
  std::string value;
  // Before any connect, every property and International return -2, and none of them shows a box.
  const std::function<std::int32_t()> calls[] = {
      [&] { return xl.Visible(true, false); },      [&] { return xl.Visible(true, true); },
      [&] { return xl.ShowAlert(false, false); },   [&] { return xl.scrUpdating(false, true); },
      [&] { return xl.WindowState(-4143, false); }, [&] { return xl.International(3, value); },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), -2);
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(SheetTest, PropertiesAreReadWithoutChangeAndWritten) {
  SpreadsheetAutomation xl;
  connect(xl);
  EXPECT_EQ(xl.scrUpdating(false, true), 1);  // read only: the value given is ignored
  // When the second argument is false, the call writes and returns 0. The next read then ignores
  // its first argument, true, and answers the 0 just written.
  EXPECT_EQ(xl.scrUpdating(false, false), 0);
  EXPECT_EQ(xl.scrUpdating(true, true), 0);
  EXPECT_EQ(xl.ShowAlert(false, true), 1);
  EXPECT_EQ(xl.ShowAlert(false, false), 0);
  EXPECT_EQ(xl.ShowAlert(true, true), 0);
  EXPECT_EQ(xl.Visible(false, true), 1);
  EXPECT_EQ(xl.WindowState(0, true), sheet::kWindowNormal);
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(SheetTest, MakingTheApplicationVisibleRestoresItsMinimisedWindow) {
  SpreadsheetAutomation xl;
  connect(xl);
  // With the window minimised and screen updating off, a single Visible write restores both: the
  // window becomes normal and screen updating returns to 1.
  ASSERT_EQ(xl.WindowState(sheet::kWindowMinimized, false), 0);
  ASSERT_EQ(xl.scrUpdating(false, false), 0);
  EXPECT_EQ(xl.Visible(true, false), 0);
  EXPECT_EQ(xl.WindowState(0, true), sheet::kWindowNormal);
  EXPECT_EQ(xl.scrUpdating(false, true), 1);
}

// The object lets go of everything it holds, on disconnect, on a second connect and when it
// is destroyed; the application stays running and visible.
TEST_F(SheetTest, TheObjectReleasesEverythingItHolds) {
  std::shared_ptr<SpreadsheetApp> app;
  bool isNew = false;
  ASSERT_FALSE(SpreadsheetApp::getServer(false, app, isNew).failed());
  // The count while only this test holds the application. Every release must bring the count back
  // to this level.
  const long alone = app.use_count();
  std::weak_ptr<sheet::Sheet> first;
  long appHolds = 0;  // the references the application itself keeps to that sheet
  {
    SpreadsheetAutomation xl;
    connect(xl);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
    first = xl.worksheet();
    const long connected = app.use_count();
    const long sheetHeld = first.use_count();
    connect(xl);  // the next click of the same window
    // The second connect drops what the first one held before it takes the same application again.
    // The application's count is unchanged, and the first sheet loses the object's references.
    EXPECT_EQ(app.use_count(), connected);
    appHolds = first.use_count();
    EXPECT_LT(appHolds, sheetHeld);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
    // Disconnect drops every reference the object held, bringing the count back to the test's own.
    xl.disconnect();
    EXPECT_FALSE(xl.connected());
    EXPECT_EQ(app.use_count(), alone);
    connect(xl);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
  }
  // Destroying the object, still connected after its third AddWBook, releases everything as
  // disconnect does. All three workbooks stay in the application.
  EXPECT_EQ(app.use_count(), alone);
  EXPECT_EQ(first.use_count(), appHolds);
  EXPECT_EQ(app->workbooks().size(), 3u);
  EXPECT_TRUE(app->visible());
}

}  // namespace
