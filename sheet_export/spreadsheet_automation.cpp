// The connection of SpreadsheetAutomation and the application's properties; the workbook and
// sheet operations are in workbooks_and_sheets.cpp.
#include "sheet_export/spreadsheet_automation.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "runtime/host.h"

namespace sheet {
namespace {

// Stored as the link's locale by every connect, before any call to the application is made.
constexpr std::uint32_t kUserDefaultLocale = 0x0400;
constexpr std::int32_t kLocaleCurrency = 27;  // LOCALE_ICURRENCY

// The system's texts for the results the application and the platform give.
struct SystemText {
  HResult hr;
  const char* text;
};
// failureText looks here first, so for these four results the box shows the fixed text even when
// the status carries a description of its own.
constexpr SystemText kSystemTexts[] = {
    {kErrFail, "Unspecified error"},
    {kErrNoInterface, "No such interface supported"},
    {kErrInvalidArg, "The parameter is incorrect."},
    {kErrClassNotRegistered, "Class not registered"},
};

// Platform error numbers (the low word of a result made from one) and their texts.
struct ErrorText {
  std::uint32_t code;
  const char* text;
};
// Only showSystemError reads this table; a code not listed is shown as "Unknown error" followed by
// the number.
constexpr ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {1004, "Invalid flags."},
};

// The International indexes that fill INTL, in the order they are read.
struct IntlField {
  std::int32_t index;
  std::string InternationalSettings::*field;
  std::size_t capacity;  // characters the field holds
};
// connect reads each entry through International and keeps at most `capacity` characters, so a
// 32-character field gets the first 32 of a longer text. A failed read leaves that field
// unchanged.
constexpr IntlField kIntlFields[] = {
    {26, &InternationalSettings::XLGENFORMATSTR, 32},
    {6, &InternationalSettings::XLUPPERR, 1},
    {7, &InternationalSettings::XLUPPERC, 1},
    {3, &InternationalSettings::XLDECIMALSEPARATOR, 2},
    {4, &InternationalSettings::XLTHOUSANDSSEPARATOR, 2},
    {25, &InternationalSettings::XLCURRENCYCODE, 6},
};

// %.15g gives at most 15 significant digits in the shorter of fixed or exponent form: 2.5 gives
// "2.5" and 1e20 gives "1e+20". Forty characters hold any such result.
std::string numberText(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

}  // namespace

// The order decides the text. For a result of 0xABC with no description, %08X pads it to "Unknown
// Error! ErrorCode=00000ABCH", which is 34 characters and fits the buffer.
std::string failureText(const Status& status) {
  for (const SystemText& t : kSystemTexts) {
    if (t.hr == status.hr) return t.text;
  }
  if (!status.description.empty()) return status.description;
  char buf[48];
  std::snprintf(buf, sizeof buf, "Unknown Error! ErrorCode=%08XH",
                static_cast<unsigned>(status.hr));
  return buf;
}

// The whole chain is released through disconnect.
SpreadsheetAutomation::~SpreadsheetAutomation() { disconnect(); }

void SpreadsheetAutomation::showBox(std::string_view text, std::string_view caption) {
  // Before connect, or with reportErrors off, a failure is only recorded in lastHResult and no box
  // appears.
  if (!CC || !CC->reportErrors) return;
  rt::MessageBox box;
  box.title = std::string(caption);
  box.text = std::string(text);
  box.icon = rt::BoxIcon::Information;
  (void)rt::host().showMessage(box);  // one OK button: the answer tells nothing
}

// The result is recorded before the test, so a success also overwrites lastHResult. A failure
// answers 254, and callers turn that into -1 or -2.
int SpreadsheetAutomation::check(const Status& status, std::string_view step) {
  if (CC) CC->lastHResult = status.hr;
  if (!status.failed()) return kDone;
  showBox(failureText(status), step);
  return kCallFailed;
}

int SpreadsheetAutomation::connect(bool makeVisible, bool keepAttachedVisibility, bool reportErrors,
                                   bool forceNew) {
  // A second connect lets go of everything the first one held before filling the fields again.
  disconnect();
  // Each connect gets a fresh link, so reportErrors and lastHResult start over.
  CC = std::make_unique<AutomationLink>();
  CC->reportErrors = reportErrors;
  CC->locale = kUserDefaultLocale;

  std::shared_ptr<SpreadsheetApp> server;
  bool isNew = false;
  // isNew tells whether an instance was started rather than attached to; the visibility step at
  // the end uses it.
  const Status got = SpreadsheetApp::getServer(forceNew, server, isNew);
  // Each of the first steps answers -2 on failure. The server is moved into IEXCELAPPLICATION only
  // after queryApplication succeeds, so a failure before that leaves connected() false.
  if (check(got, "CoCreateInstance") != kDone || !server) return kMissing;
  if (check(server->queryApplication(), "QueryIUnkInterface") != kDone) return kMissing;
  IEXCELAPPLICATION = std::move(server);
  if (check(IEXCELAPPLICATION->workbooksCollection(), "GetWorkbooks") != kDone) return kMissing;
  WORKBOOKS = true;

  // Failed setting reads do not stop connect; the connection still answers 0.
  for (const IntlField& f : kIntlFields) {
    std::string value;
    if (International(f.index, value) == kDone) INTL.*f.field = value.substr(0, f.capacity);
  }
  std::string position;
  const Status locale = IEXCELAPPLICATION->localeInfo(kLocaleCurrency, position);
  if (locale.failed()) {
    // Only the low 16 bits are kept: 0x8007007A masked with 0xFFFF gives 122, which shows the
    // "data area too small" text.
    lastSystemError_ = static_cast<std::uint32_t>(locale.hr) & 0xFFFFu;
    showSystemError();
  } else {
    // Only the first character of the position is kept.
    INTL.XLCURRENCYPOSITIVE = position.substr(0, 1);
  }

  // An empty list is created on each connect; readListColumns fills it later.
  LISTCOLSQ = std::make_unique<std::vector<ListColumnFormat>>();

  // When keepAttachedVisibility is set, only a newly started instance is made visible, and an
  // attached one keeps its state.
  if (!keepAttachedVisibility) {
    (void)Visible(makeVisible, false);  // a failure has shown its box; the connection stands
  } else if (isNew) {
    (void)Visible(true, false);
  }
  return kDone;
}

void SpreadsheetAutomation::disconnect() {
  releaseWorkbookObjects();
  WORKBOOKS = false;
  IEXCELAPPLICATION.reset();
  CC.reset();
  LISTCOLSQ.reset();
}

int SpreadsheetAutomation::getBoolProperty(std::string_view property, std::string_view step,
                                           bool value, bool readOnly) {
  // Reading answers the current value as 1 or 0 and ignores `value`. Writing answers 0 or -1.
  if (!IEXCELAPPLICATION) return kMissing;
  if (readOnly) {
    bool current = false;
    if (check(IEXCELAPPLICATION->getBool(property, current), step) != kDone) return kFailed;
    return current ? 1 : 0;
  }
  return check(IEXCELAPPLICATION->setBool(property, value), step) == kDone ? kDone : kFailed;
}

int SpreadsheetAutomation::Visible(bool value, bool readOnly) {
  if (!IEXCELAPPLICATION) return kMissing;
  // Reading checks only Visible and not UserControl.
  if (readOnly) return getBoolProperty("Visible", "Visible", value, true);
  if (getBoolProperty("Visible", "Visible", value, false) != kDone) return kFailed;
  // UserControl follows Visible, and its outcome is what a successful Visible write answers.
  const int result = getBoolProperty("UserControl", "uControl", value, false);
  // Showing a minimized window also restores it to the normal state.
  if (value && WindowState(0, true) == kWindowMinimized) {
    (void)WindowState(kWindowNormal, false);  // a failure has shown its box
  }
  if (value) (void)scrUpdating(true, false);
  return result;
}

int SpreadsheetAutomation::ShowAlert(bool value, bool readOnly) {
  return getBoolProperty("DisplayAlerts", "ShowAlert", value, readOnly);
}

int SpreadsheetAutomation::scrUpdating(bool value, bool readOnly) {
  return getBoolProperty("ScreenUpdating", "scrUpdating", value, readOnly);
}

// When reading, newState is ignored and the state itself is answered.
std::int32_t SpreadsheetAutomation::WindowState(std::int32_t newState, bool readOnly) {
  if (!IEXCELAPPLICATION) return kMissing;
  if (readOnly) {
    std::int32_t state = 0;
    if (check(IEXCELAPPLICATION->getWindowState(state), "WindowState") != kDone) return kFailed;
    return state;
  }
  return check(IEXCELAPPLICATION->setWindowState(newState), "WindowState") == kDone ? kDone
                                                                                    : kFailed;
}

int SpreadsheetAutomation::International(std::int32_t index, std::string& destination) {
  if (!IEXCELAPPLICATION) return kMissing;
  AppValue value;
  if (check(IEXCELAPPLICATION->international(index, value), "International") != kDone) {
    return kFailed;
  }
  using K = AppValue::Kind;
  // Every kind becomes text, so the INTL fields and their capacities apply alike.
  switch (value.kind) {
    case K::Text:
      destination = value.text;
      break;
    case K::Number:
      destination = numberText(value.number);
      break;
    case K::Date:  // the runtime's day number: the serial day plus 36161
      // The cast truncates first: a serial value of 45000.75 gives 81161.
      destination = std::to_string(static_cast<std::int64_t>(value.number) + 36161);
      break;
    case K::Boolean:
      destination = value.number != 0 ? "1" : "0";
      break;
    case K::Integer:
      // A fractional value is truncated toward zero before it is printed.
      destination = std::to_string(static_cast<std::int32_t>(value.number));
      break;
  }
  return kDone;
}

// This is shown regardless of reportErrors. The text is cut to 256 characters before the "Error: "
// prefix is added.
void SpreadsheetAutomation::showSystemError() {
  std::string text = "Unknown error " + std::to_string(lastSystemError_);
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == lastSystemError_) text = e.text;
  }
  rt::MessageBox box;
  box.title = "ERROR";
  box.text = "Error: " + text.substr(0, 256);
  box.icon = rt::BoxIcon::None;
  (void)rt::host().showMessage(box);  // one OK button: the answer tells nothing
}

}  // namespace sheet
