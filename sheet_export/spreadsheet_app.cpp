#include "sheet_export/spreadsheet_app.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace sheet {
namespace {

struct Registry {
  std::mutex mutex;  // guards the fields below
  bool installed = true;
  std::shared_ptr<SpreadsheetApp> running;
  std::vector<std::shared_ptr<SpreadsheetApp>> started;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The international settings the application answers, by index.
struct IntlEntry {
  std::int32_t index;
  const char* text;
};
constexpr IntlEntry kInternational[] = {
    {3, "."},  {4, ","},  {5, ","},  {6, "R"},  {7, "C"},  {17, "/"}, {18, ":"},       {19, "y"},
    {20, "m"}, {21, "d"}, {22, "h"}, {23, "m"}, {24, "s"}, {25, "$"}, {26, "General"},
};

constexpr std::int32_t kLocaleCurrency = 27;  // LOCALE_ICURRENCY

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::size_t characters(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

Status refused(std::string description) { return {kErrRefused, std::move(description)}; }

}  // namespace

Status SpreadsheetApp::getServer(bool forceNew, std::shared_ptr<SpreadsheetApp>& app, bool& isNew) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  app.reset();
  isNew = false;
  if (!forceNew && r.running) {
    app = r.running;
    return {};
  }
  if (!r.installed) return {kErrClassNotRegistered, {}};
  app = std::make_shared<SpreadsheetApp>();
  isNew = true;
  r.started.push_back(app);
  if (!r.running) r.running = app;
  return {};
}

void SpreadsheetApp::setInstalled(bool installed) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.installed = installed;
}

void SpreadsheetApp::resetAll() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.running.reset();
  r.started.clear();
  r.installed = true;
}

std::vector<std::shared_ptr<SpreadsheetApp>> SpreadsheetApp::instances() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.started;
}

void SpreadsheetApp::failOnce(std::string member, HResult hr, std::string description) {
  std::lock_guard lock(mutex_);
  failures_[std::move(member)] = Status{hr, std::move(description)};
}

Status SpreadsheetApp::gate(std::string_view member) {
  const auto it = failures_.find(member);
  if (it == failures_.end()) return {};
  Status s = std::move(it->second);
  failures_.erase(it);
  return s;
}

Status SpreadsheetApp::queryApplication() {
  std::lock_guard lock(mutex_);
  return gate("QueryInterface(_Application)");
}

Status SpreadsheetApp::getBool(std::string_view property, bool& value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(property); s.failed()) return s;
  const auto it = flags_.find(property);
  if (it == flags_.end()) return {kErrInvalidArg, {}};
  value = it->second;
  return {};
}

Status SpreadsheetApp::setBool(std::string_view property, bool value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(property); s.failed()) return s;
  const auto it = flags_.find(property);
  if (it == flags_.end()) return {kErrInvalidArg, {}};
  it->second = value;
  return {};
}

Status SpreadsheetApp::getWindowState(std::int32_t& state) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("WindowState"); s.failed()) return s;
  state = windowState_;
  return {};
}

Status SpreadsheetApp::setWindowState(std::int32_t state) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("WindowState"); s.failed()) return s;
  windowState_ = state;
  return {};
}

Status SpreadsheetApp::international(std::int32_t index, AppValue& value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("International"); s.failed()) return s;
  for (const IntlEntry& e : kInternational) {
    if (e.index == index) {
      value = AppValue{AppValue::Kind::Text, 0, e.text};
      return {};
    }
  }
  return {kErrRefused, {}};
}

Status SpreadsheetApp::localeInfo(std::int32_t item, std::string& value) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("GetLocaleInfoA"); s.failed()) return s;
  if (item != kLocaleCurrency) return {kErrInvalidArg, {}};
  value = "0";  // the symbol before the amount, with no space
  return {};
}

Status SpreadsheetApp::workbooksCollection() {
  std::lock_guard lock(mutex_);
  return gate("Workbooks");
}

Status SpreadsheetApp::sheetsCollection(const WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets"); s.failed()) return s;
  return book ? Status{} : Status{kErrFail, {}};
}

Status SpreadsheetApp::workbookCount(std::int32_t& count) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Workbooks.Count"); s.failed()) return s;
  count = static_cast<std::int32_t>(books_.size());
  return {};
}

Status SpreadsheetApp::activeWorkbook(WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("ActiveWorkbook"); s.failed()) return s;
  book = activeBook_;
  return {};
}

Status SpreadsheetApp::addWorkbook(bool omitTemplate, bool templateIsType,
                                   std::string_view templateText, WorkbookRef& book) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Workbooks.Add"); s.failed()) return s;
  // Only the blank workbook is known: a template file or another type cannot be opened.
  if (!omitTemplate && !(templateIsType && templateText == std::to_string(kWorksheet))) {
    return refused("The template could not be opened.");
  }
  auto made = std::make_shared<Workbook>();
  made->name = "Book" + std::to_string(++booksMade_);
  auto first = std::make_shared<Sheet>();
  first->name = "Sheet1";
  made->sheets.push_back(first);
  made->active = first;
  books_.push_back(made);
  activeBook_ = made;
  book = made;
  return {};
}

Status SpreadsheetApp::activeSheet(const WorkbookRef& book, SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("ActiveSheet"); s.failed()) return s;
  sheet = book ? book->active : nullptr;
  return {};
}

Status SpreadsheetApp::sheetCount(const WorkbookRef& book, std::int32_t& count) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Count"); s.failed()) return s;
  count = static_cast<std::int32_t>(book->sheets.size());
  return {};
}

Status SpreadsheetApp::sheetByNumber(const WorkbookRef& book, std::int32_t number,
                                     SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Item"); s.failed()) return s;
  if (number < 1 || number > static_cast<std::int32_t>(book->sheets.size())) {
    return refused("Subscript out of range");
  }
  sheet = book->sheets[static_cast<std::size_t>(number - 1)];
  return {};
}

Status SpreadsheetApp::sheetByName(const WorkbookRef& book, std::string_view name,
                                   SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Item"); s.failed()) return s;
  for (const SheetRef& each : book->sheets) {
    if (sameName(each->name, name)) {
      sheet = each;
      return {};
    }
  }
  return refused("Subscript out of range");
}

std::string SpreadsheetApp::freeSheetName(const Workbook& book, std::int32_t type) const {
  const bool chart = type == kChartSheet;
  int n = chart ? chartsMade_ : sheetsMade_;
  for (;;) {
    std::string name = (chart ? "Chart" : "Sheet") + std::to_string(++n);
    const bool taken = std::any_of(book.sheets.begin(), book.sheets.end(),
                                   [&](const SheetRef& s) { return sameName(s->name, name); });
    if (!taken) return name;
  }
}

Status SpreadsheetApp::addSheet(const WorkbookRef& book, const SheetRef& before,
                                const SheetRef& after, std::int32_t type, SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Sheets.Add"); s.failed()) return s;
  if (type != kWorksheet && type != kChartSheet) return {kErrInvalidArg, {}};
  if (before && after) return refused("Add method of Sheets class failed");
  auto& list = book->sheets;
  auto at = std::find(list.begin(), list.end(), before ? before : after ? after : book->active);
  if (at == list.end()) return refused("Add method of Sheets class failed");
  if (after) ++at;  // with no place the sheet goes before the active one
  auto made = std::make_shared<Sheet>();
  made->type = type;
  made->name = freeSheetName(*book, type);
  if (type == kChartSheet) {
    chartsMade_ = std::max(chartsMade_, std::stoi(made->name.substr(5)));
  } else {
    sheetsMade_ = std::max(sheetsMade_, std::stoi(made->name.substr(5)));
  }
  list.insert(at, made);
  book->active = made;
  sheet = made;
  return {};
}

Status SpreadsheetApp::bookOf(const SheetRef& sheet, Workbook*& book) {
  for (const WorkbookRef& b : books_) {
    if (std::find(b->sheets.begin(), b->sheets.end(), sheet) != b->sheets.end()) {
      book = b.get();
      return {};
    }
  }
  return {kErrFail, {}};
}

Status SpreadsheetApp::moveSheet(const SheetRef& sheet, const SheetRef& before,
                                 const SheetRef& after) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(sheet->type == kChartSheet ? "Chart.Move" : "Worksheet.Move"); s.failed()) {
    return s;
  }
  // Moving with no place would make a workbook of its own, which the export never asks for.
  if (!before == !after) return refused("Move method of Worksheet class failed");
  Workbook* book = nullptr;
  if (Status s = bookOf(sheet, book); s.failed()) return s;
  auto& list = book->sheets;
  const SheetRef place = before ? before : after;
  if (place == sheet) return {};
  list.erase(std::find(list.begin(), list.end(), sheet));
  auto at = std::find(list.begin(), list.end(), place);
  if (at == list.end()) return refused("Move method of Worksheet class failed");
  if (after) ++at;
  list.insert(at, sheet);
  return {};
}

Status SpreadsheetApp::renameSheet(const SheetRef& sheet, std::string_view name) {
  std::lock_guard lock(mutex_);
  if (Status s = gate(sheet->type == kChartSheet ? "Chart.Name" : "Worksheet.Name"); s.failed()) {
    return s;
  }
  Workbook* book = nullptr;
  if (Status s = bookOf(sheet, book); s.failed()) return s;
  const bool badChar = name.find_first_of(":\\/?*[]") != std::string_view::npos;
  const bool quoted = !name.empty() && (name.front() == '\'' || name.back() == '\'');
  const bool taken = std::any_of(book->sheets.begin(), book->sheets.end(), [&](const SheetRef& s) {
    return s != sheet && sameName(s->name, name);
  });
  if (name.empty() || characters(name) > 31 || badChar || quoted || taken) {
    return refused("You typed an invalid name for a sheet or chart.");
  }
  sheet->name = std::string(name);
  return {};
}

Status SpreadsheetApp::queryWorksheet(const SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("QueryInterface(_Worksheet)"); s.failed()) return s;
  return sheet->type == kWorksheet ? Status{} : Status{kErrNoInterface, {}};
}

Status SpreadsheetApp::queryChart(const SheetRef& sheet) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("QueryInterface(_Chart)"); s.failed()) return s;
  return sheet->type == kChartSheet ? Status{} : Status{kErrNoInterface, {}};
}

Status SpreadsheetApp::pageSetup(const SheetRef&) {
  std::lock_guard lock(mutex_);
  return gate("PageSetup");
}

Status SpreadsheetApp::cells(const SheetRef&) {
  std::lock_guard lock(mutex_);
  return gate("Cells");
}

Status SpreadsheetApp::selection(const SheetRef& sheet, CellBlock& block) {
  std::lock_guard lock(mutex_);
  if (Status s = gate("Selection"); s.failed()) return s;
  block = sheet->selection;
  return {};
}

std::vector<WorkbookRef> SpreadsheetApp::workbooks() const {
  std::lock_guard lock(mutex_);
  return books_;
}

std::vector<std::string> SpreadsheetApp::sheetNames(const WorkbookRef& book) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const SheetRef& s : book->sheets) names.push_back(s->name);
  return names;
}

bool SpreadsheetApp::visible() const {
  std::lock_guard lock(mutex_);
  return flags_.at("Visible");
}

bool SpreadsheetApp::userControl() const {
  std::lock_guard lock(mutex_);
  return flags_.at("UserControl");
}

std::int32_t SpreadsheetApp::windowState() const {
  std::lock_guard lock(mutex_);
  return windowState_;
}

}  // namespace sheet
