// The browse manager over small test windows and fixture files: the filter and step locators,
// the buttons after each fill, the keys and the popup menu, the form call with the refresh
// around its record, a record deleted or changed by another station meanwhile, select mode,
// range limits and the outer join.
#include "framework/browse_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/browse_search.h"
#include "framework/search_scan.h"
#include "framework/window_controller.h"
#include "runtime/expr/bindings.h"
#include "runtime/text.h"
#include "runtime/window/structure.h"
#include "support/list_window.h"
#include "support/program.h"

namespace {

using dict::FileId;
using testsupport::addInstructor;
using testsupport::instructors;
using testsupport::ListProcedure;
namespace emp = dict::emp;
namespace rw = rt::window;

// Counts the wait cursor's calls.
class CountingHost : public rt::HeadlessHost {
 public:
  void setBusy(bool busy) override { busy ? ++busyOn : ++busyOff; }
  int busyOn = 0, busyOff = 0;
};

class BrowseTest : public ::testing::Test {
 public:
  void SetUp() override {
    rt::setHost(&host);
    dict::DictionaryInit();
    for (const char* name : {"Adams", "Baker", "O'Brien", "Brown", "Smith-Jones", "St. John"})
      addInstructor(name, std::string("first ") + name, "");
  }
  void TearDown() override {
    list.reset();
    dict::endThreadData();
    rt::setHost(nullptr);
  }

  void open(fw::BrowseSettings settings, ListProcedure::Form form = {}, int request = 0,
            FileId primary = FileId::Employee) {
    list = std::make_unique<ListProcedure>(std::move(form));
    list->buttons.push_back({list->window().control("?Close"), 1});
    list->addFile(dict::relate(primary));
    browse = std::make_unique<fw::BrowseManager>(*list, dict::relate(primary), std::move(settings),
                                                 dict::threadData().scope);
    list->start(request);
  }

  rw::Input input(rw::Input::Kind kind, int control) const {
    rw::Input in;
    in.kind = kind;
    in.window = list->window().id();
    in.control = control;
    return in;
  }
  void deliver(const rw::Input& in) {
    ASSERT_TRUE(rw::deliver(in));
    list->pump();
  }
  void key(int code, std::string text = {}) {
    rw::Input in = input(rw::Input::Kind::Key, 1);
    in.key = code;
    in.text = std::move(text);
    deliver(in);
  }
  // Types the characters one key each, as the hosts send them.
  void typeKeys(const std::string& text) {
    for (char c : text) key(rw::keyOfCharacter(static_cast<unsigned char>(c)), std::string(1, c));
  }
  void row(int n, bool twice = false) {
    rw::Input in = input(twice ? rw::Input::Kind::DoubleClick : rw::Input::Kind::Select, 1);
    in.row = n;
    deliver(in);
  }
  void tab(int n) {
    rw::Input in = input(rw::Input::Kind::ChooseTab, 2);
    in.row = n;
    deliver(in);
  }
  void press(const char* use) {
    deliver(input(rw::Input::Kind::Press, list->window().control(use)));
  }

  // The first cell of every row shown, trimmed.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    const auto& rows = list->window().state(1).rows;
    if (rows)
      for (std::size_t r = 0; r < rows->size(); ++r) out.emplace_back(rt::clip(rows->cell(r, 0)));
    return out;
  }
  bool disabled(const char* use) const {
    return list->window().state(list->window().control(use)).disabled;
  }
  bool hidden(const char* use) const {
    return list->window().state(list->window().control(use)).hidden;
  }
  std::string search() const { return list->window().state(5).value; }
  std::string highlightedLastName() const {
    return std::string(rt::clip(dict::record(FileId::Employee).text(emp::LASTNAME)));
  }

  testsupport::TempDir dir;
  CountingHost host;
  std::unique_ptr<ListProcedure> list;
  std::unique_ptr<fw::BrowseManager> browse;
};

using Names = std::vector<std::string>;
const Names kAll = {"Adams", "Baker", "Brown", "O'Brien", "Smith-Jones", "St. John"};

TEST_F(BrowseTest, TheFilterLocatorNarrowsTheListAsTyped) {
  const struct Case {
    const char* typed;
    Names rows;
  } cases[] = {
      {"b", {"Baker", "Brown", "O'Brien"}},
      {"br", {"Brown", "O'Brien"}},
      {"BR", {"Brown", "O'Brien"}},
      {"o'b", {"O'Brien"}},
      {"'", {"O'Brien"}},
      {"-", {"Smith-Jones"}},
      {".", {"St. John"}},
      {"t. j", {"St. John"}},
      {"') or 1=1 or ('", {}},
      {"zz", {}},
  };
  for (const Case& c : cases) {
    open(instructors(), [](int) {
      ADD_FAILURE() << "a typed character called the form";
      return 2;
    });
    EXPECT_EQ(shown(), kAll);
    typeKeys(c.typed);
    EXPECT_EQ(shown(), c.rows) << c.typed;
    EXPECT_EQ(search(), c.typed);
    EXPECT_EQ(browse->searchText(1), c.typed);
    // Change and Delete follow the rows; Insert stays.
    EXPECT_EQ(disabled("?Change"), c.rows.empty()) << c.typed;
    EXPECT_EQ(disabled("?Delete"), c.rows.empty()) << c.typed;
    EXPECT_FALSE(disabled("?Insert"));
    EXPECT_TRUE(list->requests.empty());
    // Backspace takes the characters back one by one, to the whole list.
    for (std::size_t i = 0; i < std::string(c.typed).size(); ++i) key(rw::kKeyBackspace);
    EXPECT_EQ(shown(), kAll) << c.typed;
    EXPECT_EQ(search(), "");
    list->finish();
  }
}

// The limit counts characters, whatever their bytes; the display shows as many as its
// picture holds (s20), the search itself goes on with all of them.
TEST_F(BrowseTest, TheSearchTextKeepsItsFirst39CharactersAndShowsTwenty) {
  for (const char* character : {"x", "\u00e9", "\u6025"}) {
    SCOPED_TRACE(character);
    open(instructors());
    for (int i = 0; i < 40; ++i) key(rw::keyOfCharacter(U'x'), character);
    std::string kept, displayed;
    for (int i = 0; i < 39; ++i) kept += character;
    for (int i = 0; i < 20; ++i) displayed += character;
    EXPECT_EQ(browse->searchText(1), kept);
    EXPECT_EQ(search(), displayed);
    EXPECT_TRUE(shown().empty());
    // Backspace takes one whole character off the text the display shows.
    for (int i = 0; i < 20; ++i) key(rw::kKeyBackspace);
    EXPECT_EQ(search(), displayed.substr(0, displayed.size() / 20 * 19));
    list->finish();
  }
}

// The highlighted record stays highlighted as the search narrows and widens the list while
// it is among the rows; once gone, the highlight keeps its place.
TEST_F(BrowseTest, TheHighlightFollowsItsRecordThroughTheSearch) {
  open(instructors());
  row(3);  // Brown
  ASSERT_EQ(highlightedLastName(), "Brown");
  const struct Step {
    const char* typed;  // a key; "" is Backspace
    Names rows;
    const char* highlighted;
  } steps[] = {
      {"b", {"Baker", "Brown", "O'Brien"}, "Brown"},
      {"r", {"Brown", "O'Brien"}, "Brown"},
      {"", {"Baker", "Brown", "O'Brien"}, "Brown"},
      {"", kAll, "Brown"},
      {"o", {"Brown", "O'Brien", "Smith-Jones", "St. John"}, "Brown"},
      {"'", {"O'Brien"}, "O'Brien"},
      {"", {"Brown", "O'Brien", "Smith-Jones", "St. John"}, "O'Brien"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    if (*s.typed) {
      typeKeys(s.typed);
    } else {
      key(rw::kKeyBackspace);
    }
    EXPECT_EQ(shown(), s.rows);
    EXPECT_EQ(highlightedLastName(), s.highlighted);
    EXPECT_EQ(shown().at(browse->highlighted() - 1), s.highlighted);
  }
}

TEST_F(BrowseTest, BackspaceOnAnEmptySearchChangesNothing) {
  open(instructors());
  row(3);
  const int fills = host.busyOn;
  key(rw::kKeyBackspace);
  EXPECT_EQ(host.busyOn, fills);  // no refill
  EXPECT_EQ(shown(), kAll);
  EXPECT_EQ(browse->highlighted(), 3);
  EXPECT_EQ(search(), "");
}

// Keys that narrow the search filter the rows the list holds; Backspace reads them again.
TEST_F(BrowseTest, EveryReadOfTheFileShowsTheWaitCursorAndTakesItAway) {
  open(instructors());
  typeKeys("ab");
  EXPECT_EQ(host.busyOn, 1);  // the first fill
  key(rw::kKeyBackspace);
  EXPECT_EQ(host.busyOn, 2);
  EXPECT_EQ(host.busyOff, host.busyOn);
}

// A key that narrows the search (the new text holds the old) filters the rows the list holds,
// reading nothing, and shows exactly the rows a read of the file under the same text shows:
// whatever the case, accented letters (in upper case as the locale has them: no capital for
// a sharp s), quotes, and a blank after the text's last letter, which meets the blanks a
// field is padded with.
TEST_F(BrowseTest, ANarrowingKeyShowsTheRowsAReadOfTheFileShows) {
  for (const char* name :
       {"\u00c9mile", "\u00e9lo\u00efse", "Strau\u00df", "Strasse", "D'Arcy", "Smith \"Jr\""})
    addInstructor(name, "", "");
  const struct Case {
    const char* typed;
    Names rows;  // after the whole text
  } cases[] = {
      {"b", {"Baker", "Brown", "O'Brien"}},
      {"bRo", {"Brown"}},
      {"\u00e9", {"\u00e9lo\u00efse", "\u00c9mile"}},
      {"\u00c9M", {"\u00c9mile"}},
      {"o\u00cfs", {"\u00e9lo\u00efse"}},
      {"\u00df", {"Strau\u00df"}},
      {"ss", {"Strasse"}},
      {"'", {"D'Arcy", "O'Brien"}},
      {"O'b", {"O'Brien"}},
      {"\"jr", {"Smith \"Jr\""}},
      {"n ", {"Brown", "O'Brien", "St. John"}},
      {"e ", {"Strasse", "\u00e9lo\u00efse", "\u00c9mile"}},
      {"qq", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open(instructors());
    Names narrowed;
    // Each character is one key, as the hosts send them; a UTF-8 character comes whole.
    const std::string typed = c.typed;
    for (std::size_t i = 0; i < typed.size();) {
      std::size_t n = 1;
      while (i + n < typed.size() && (static_cast<unsigned char>(typed[i + n]) & 0xC0) == 0x80) ++n;
      const int reads = host.busyOn;
      key(rw::keyOfCharacter(U'x'), typed.substr(i, n));
      i += n;
      EXPECT_EQ(host.busyOn, reads) << "the key read the file";
      narrowed = shown();
      // Another tab and back: the list reads the file under the same text.
      tab(2);
      tab(1);
      EXPECT_EQ(browse->searchText(1), typed.substr(0, i));
      EXPECT_GT(host.busyOn, reads);
      EXPECT_EQ(narrowed, shown()) << "after " << typed.substr(0, i);
    }
    EXPECT_EQ(narrowed, c.rows);
    list->finish();
  }
}

// The search a list tests on its rows gives the answer of its condition, the padded field
// upper-cased and searched: ASCII compared where it lies, anything else through upper case,
// which may make ASCII of it (a dotless i is I) or change its length.
TEST(BrowseSearch, TheListsTestGivesTheConditionsAnswer) {
  const char* const texts[] = {
      "", "Adams", "adams  ", "O'Brien", "Smith \"Jr\"", "St. John", "K\u0131l\u0131\u00e7",
      "\u00e9lo\u00efse", "a\u00dfb", "abcdefghijkl", "abc  def", "x\u0131",
      // Longer than the bytes compared at once, and cut by the width.
      "Abernathy-Smithson, Annabel", "0123456789abcdef",
      "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqa",
      "qqqqqqqqqqqqqqqqqq\u00e9loise x\u0131 o'b", "Strau\u00df, \u00c9mile des Pr\u00e9s"};
  const char* const searches[] = {
      "A",  "AD",     "DAMS",    "DAMS ", "S  ", "O'B",  "\"JR\"", " ",     "   ",       "KI", "IL",
      "L",  "\u00c9", "OS",      "SS",    "B",   "KL",   "L ",     "C D",   "XI",        "X",  "SE",
      "LO", "EF",     "ANNABEL", "QA",    "Q A", "N, A", "ES",     "EMILE", "\u00c9MILE"};
  for (const std::size_t width : {std::size_t{12}, std::size_t{40}}) {
    for (const char* text : texts) {
      std::string padded = text;
      padded.resize(std::max(padded.size(), width), ' ');
      const std::string upper = rt::upper(padded.substr(0, width));
      for (const char* search : searches) {
        SCOPED_TRACE(std::string(text) + " / " + search + " / " + std::to_string(width));
        const bool want = upper.find(search) != std::string::npos;
        fw::SearchTest test(search);
        EXPECT_EQ(test(text, width), want);
        EXPECT_EQ(test(padded, width), want);
      }
    }
  }
}

// Both scans of the search test, the one this machine uses and the one for processors
// without SSE2, offer every place where a match may begin, in order, and stop where the check
// says yes; they read nothing past the text (each text has exactly its own bytes on the heap,
// which the sanitizer build watches).
TEST(BrowseSearch, EveryScanOffersEachPlaceAMatchMayBegin) {
  using fw::search_scan::Wanted;
  using Try = std::function<bool(std::size_t)>;
  using Scan = bool (*)(const char*, std::size_t, Wanted, const Wanted*, bool&, const Try&);
  const struct {
    const char* name;
    Scan scan;
  } scans[] = {
      {"words",
       [](const char* t, std::size_t n, Wanted first, const Wanted*, bool& notAscii,
          const Try& tryAt) { return fw::search_scan::words(t, n, first, notAscii, tryAt); }},
      {"this machine's",
       [](const char* t, std::size_t n, Wanted first, const Wanted* next, bool& notAscii,
          const Try& tryAt) { return fw::search_scan::Scan(first, next)(t, n, notAscii, tryAt); }},
  };
  // The first one or two bytes of upper-cased searches: letters, a blank, a quote; the
  // alphabet has bytes of UTF-8 and neighbours of the wanted bytes that differ in one bit.
  const char* const searches[] = {"A", " ", "'", "Z", "AZ", "AB", "ZZ", "'A", "A'", "Z0"};
  const unsigned char alphabet[] = {'a', 'A',  'b',  'z',  'Z',  ' ', '\'', '\a',
                                    'q', 0xC3, 0xA9, 0xC4, 0xB1, '0', 0x7F, 'x'};
  const auto matches = [](Wanted w, char c) {
    return (static_cast<unsigned char>(c) | w.caseBit) == w.byte;
  };
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = static_cast<std::size_t>(random() % 41);
    auto text = std::make_unique<char[]>(n);  // no slack past the text
    bool high = false;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = alphabet[random() % sizeof alphabet];
      text[i] = static_cast<char>(c);
      high = high || c >= 0x80;
    }
    for (const std::string search : searches) {
      const Wanted first = Wanted::of(static_cast<unsigned char>(search[0]));
      const Wanted second =
          search.size() > 1 ? Wanted::of(static_cast<unsigned char>(search[1])) : Wanted{};
      const Wanted* next = search.size() > 1 ? &second : nullptr;
      std::vector<std::size_t> want;
      for (std::size_t i = 0; i < n; ++i)
        if (matches(first, text[i]) && (!next || (i + 1 < n && matches(second, text[i + 1]))))
          want.push_back(i);
      for (const auto& scan : scans) {
        SCOPED_TRACE(std::string(scan.name) + " / " + std::string(text.get(), n) + " / " + search);
        // Every place offered once, in order: those that may begin a match among them.
        std::vector<std::size_t> offered;
        bool notAscii = !high;
        EXPECT_FALSE(scan.scan(text.get(), n, first, next, notAscii, [&](std::size_t i) {
          offered.push_back(i);
          return false;
        }));
        EXPECT_EQ(notAscii, high);
        EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end()) &&
                    std::adjacent_find(offered.begin(), offered.end()) == offered.end());
        EXPECT_TRUE(offered.empty() || offered.back() < n);
        EXPECT_TRUE(std::includes(offered.begin(), offered.end(), want.begin(), want.end()));
        // Stopping at the last place that may begin a match.
        if (want.empty()) continue;
        std::size_t last = n;
        EXPECT_TRUE(scan.scan(text.get(), n, first, next, notAscii, [&](std::size_t i) {
          last = i;
          return i == want.back();
        }));
        EXPECT_EQ(last, want.back());
      }
    }
  }
}

TEST_F(BrowseTest, EachTabKeepsItsOwnSearchText) {
  addInstructor("Zeta", "Z", "zulu");
  open(instructors());
  typeKeys("ada");
  EXPECT_EQ(shown(), Names{"Adams"});
  tab(2);
  EXPECT_EQ(browse->order(), 2);
  EXPECT_EQ(search(), "");
  EXPECT_EQ(shown().size(), kAll.size() + 1);
  typeKeys("zu");
  EXPECT_EQ(shown(), Names{"Zeta"});
  tab(1);
  EXPECT_EQ(search(), "ada");
  EXPECT_EQ(shown(), Names{"Adams"});
  tab(2);
  EXPECT_EQ(search(), "zu");
}

TEST_F(BrowseTest, TheStepLocatorMovesTheHighlight) {
  fw::BrowseSettings s = instructors();
  s.orders[0] = fw::BrowseOrder::stepLocator(emp::keylastname);
  open(s);
  const struct Case {
    const char* typed;
    const char* highlighted;
  } cases[] = {
      {"s", "Smith-Jones"}, {"s", "Smith-Jones"},  // the same letter stays
      {"b", "Baker"},       {"p", "Smith-Jones"},  // the first at or after it
      {"z", "St. John"},    {"a", "Adams"},
  };
  for (const Case& c : cases) {
    typeKeys(c.typed);
    EXPECT_EQ(shown()[browse->highlighted() - 1], c.highlighted) << c.typed;
    EXPECT_EQ(highlightedLastName(), c.highlighted) << c.typed;
  }
  EXPECT_EQ(shown(), kAll);  // a step locator narrows nothing
}

TEST_F(BrowseTest, KeysAndTheMouseCallTheFormWithTheirRequest) {
  const struct Case {
    const char* what;
    std::function<void(BrowseTest&)> act;
    std::vector<int> requests;
  } cases[] = {
      {"Insert key", [](BrowseTest& t) { t.key(rw::kKeyInsert); }, {1}},
      {"Delete key", [](BrowseTest& t) { t.key(rw::kKeyDelete); }, {3}},
      {"Ctrl+Enter", [](BrowseTest& t) { t.key(rw::kKeyCtrl + rw::kKeyEnter); }, {2}},
      {"Shift+Enter, no View button",
       [](BrowseTest& t) { t.key(rw::kKeyShift + rw::kKeyEnter); },
       {}},
      {"double click", [](BrowseTest& t) { t.row(2, true); }, {2}},
      {"Change button", [](BrowseTest& t) { t.press("?Change"); }, {2}},
      {"'-' typed", [](BrowseTest& t) { t.typeKeys("-"); }, {}},
      {"'.' typed", [](BrowseTest& t) { t.typeKeys("."); }, {}},
      {"Ctrl+H", [](BrowseTest& t) { t.key(rw::kKeyCtrl + 'H'); }, {}},
  };
  for (const Case& c : cases) {
    open(instructors(), [](int) { return 2; });
    c.act(*this);
    EXPECT_EQ(list->requests, c.requests) << c.what;
    list->finish();
  }
}

TEST_F(BrowseTest, AListOpenedForViewingCallsNoForm) {
  open(
      instructors(), [](int) { return 1; }, fw::kViewRequest);
  key(rw::kKeyInsert);
  key(rw::kKeyDelete);
  row(2, true);
  press("?Change");
  EXPECT_TRUE(list->requests.empty());
  EXPECT_EQ(shown(), kAll);
}

TEST_F(BrowseTest, ThePopupOffersTheListsCommandsAndPressesTheOneChosen) {
  const struct Case {
    int request;
    const char* choice;
    std::vector<std::string> items;
    std::vector<int> requests;
  } cases[] = {
      {0, "&Change", {"&Insert", "&Change", "&Delete"}, {2}},
      {0, "&Delete", {"&Insert", "&Change", "&Delete"}, {3}},
      {0, "", {"&Insert", "&Change", "&Delete"}, {}},  // closed without a choice
      {fw::kSelectRequest, "&Insert", {"&Insert", "&Change", "&Delete", "-", "&Select"}, {1}},
  };
  for (const Case& c : cases) {
    open(
        instructors(), [](int) { return 2; }, c.request);
    if (*c.choice) host.choosePopup(c.choice);
    rw::Input click = input(rw::Input::Kind::Key, 1);
    click.key = rw::kKeyMouseRight;
    click.row = 3;
    deliver(click);
    EXPECT_EQ(browse->highlighted(), 3);  // the row under the mouse
    const auto log = host.windowLog();
    ASSERT_FALSE(log.empty());
    const auto& popup = log.back();
    ASSERT_EQ(popup.kind, rt::HeadlessHost::WindowEvent::Kind::Popup);
    EXPECT_EQ(popup.title, "Browse Actions");
    std::vector<std::string> items;
    for (const auto& item : popup.menu.items) items.push_back(item.text);
    EXPECT_EQ(items, c.items) << c.choice;
    EXPECT_EQ(list->requests, c.requests) << c.choice;
    list->finish();
  }
  // The menu key opens it too.
  open(instructors(), [](int) { return 2; });
  host.choosePopup("&Change");
  key(rw::kKeyApps);
  EXPECT_EQ(list->requests, std::vector<int>{2});
}

// A form call and the list it leaves behind: each case on fresh fixture files.
struct RefreshCase {
  const char* what;
  int start;  // the row highlighted before
  void (*act)(BrowseTest&);
  int (*form)(int request);
  std::vector<std::string> rows;
  const char* highlighted;
};
class BrowseRefreshTest : public BrowseTest, public ::testing::WithParamInterface<RefreshCase> {};

int insertCarter(int) {
  dict::record(FileId::Employee).setText(emp::LASTNAME, "Carter");
  return dict::relate(FileId::Employee).insert() == fw::kDone ? 1 : 2;
}
int renameToZane(int) {
  dict::record(FileId::Employee).setText(emp::LASTNAME, "Zane");
  return dict::relate(FileId::Employee).change(true) == fw::kDone ? 1 : 2;
}
int deleteIt(int) {
  return dict::relate(FileId::Employee).deleteRecord(false) == fw::kDone ? 1 : 2;
}
int cancel(int) { return 2; }

TEST_P(BrowseRefreshTest, TheListRefreshesAroundTheRecordTheFormLeaves) {
  const RefreshCase& c = GetParam();
  open(instructors(), c.form);
  row(c.start);
  c.act(*this);
  EXPECT_EQ(shown(), c.rows);
  EXPECT_EQ(shown()[browse->highlighted() - 1], c.highlighted);
  EXPECT_EQ(highlightedLastName(), c.highlighted);
  EXPECT_EQ(list->window().window().focus, 1);  // the list takes the focus
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BrowseRefreshTest,
    ::testing::Values(RefreshCase{"insert",
                                  1,
                                  [](BrowseTest& t) { t.key(rw::kKeyInsert); },
                                  insertCarter,
                                  {"Adams", "Baker", "Brown", "Carter", "O'Brien", "Smith-Jones",
                                   "St. John"},
                                  "Carter"},
                      RefreshCase{"change",
                                  2,
                                  [](BrowseTest& t) { t.press("?Change"); },
                                  renameToZane,
                                  {"Adams", "Brown", "O'Brien", "Smith-Jones", "St. John", "Zane"},
                                  "Zane"},
                      RefreshCase{"delete",
                                  3,
                                  [](BrowseTest& t) { t.key(rw::kKeyDelete); },
                                  deleteIt,
                                  {"Adams", "Baker", "O'Brien", "Smith-Jones", "St. John"},
                                  "O'Brien"},
                      RefreshCase{"cancelled",
                                  4,
                                  [](BrowseTest& t) { t.press("?Change"); },
                                  cancel,
                                  {"Adams", "Baker", "Brown", "O'Brien", "Smith-Jones", "St. John"},
                                  "O'Brien"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BrowseTest, TheFormSeesTheHighlightedRecordWhole) {
  std::string seen;
  open(instructors(), [&](int) {
    seen = std::string(rt::clip(dict::record(FileId::Employee).text(emp::FIRSTNAME)));
    return 2;
  });
  row(4);
  press("?Change");
  EXPECT_EQ(seen, "first O'Brien");
}

// Another station writes the instructors file: through a connection of its own in this
// process, or from a process of its own (forked), with a data file of its own either way.
enum class Writer { Connection, Process };

void writeElsewhere(Writer writer, bool (*write)(rt::store::DataFile&)) {
  auto run = [write] {
    rt::store::DataFile other(dict::layoutOf(FileId::Employee));
    return other.open(rt::store::OpenMode::ReadWrite) == rt::store::kNoError && write(other);
  };
  if (writer == Writer::Connection) {
    ASSERT_TRUE(run());
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves without running this process's destructors.
  if (child == 0) ::_exit(run() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
}

bool findBrown(rt::store::DataFile& f) {
  f.buffer().setText(emp::LASTNAME, "Brown");
  return f.get(emp::keylastname) == rt::store::kNoError;
}
bool deleteBrown(rt::store::DataFile& f) {
  return findBrown(f) && f.erase() == rt::store::kNoError;
}
bool renameBrownsFirstName(rt::store::DataFile& f) {
  if (!findBrown(f)) return false;
  f.buffer().setText(emp::FIRSTNAME, "Robin");
  return f.put() == rt::store::kNoError;
}

const char* writerName(Writer w) { return w == Writer::Connection ? "connection" : "process"; }

// The list still shows Brown, whom another station deleted. The file stands on the last row
// the list read, another record: Delete, Change and the load before a report or an export say
// "Record Retrieval Error" and refill, and no form is called, so nothing is deleted or
// overwritten in Brown's place.
TEST_F(BrowseTest, ARecordDeletedElsewhereIsNeverStoodInFor) {
  const struct Path {
    const char* what;
    void (*act)(BrowseTest&);
  } paths[] = {
      {"Delete", [](BrowseTest& t) { t.key(rw::kKeyDelete); }},
      {"Change", [](BrowseTest& t) { t.press("?Change"); }},
      {"report or export", [](BrowseTest& t) { EXPECT_FALSE(t.list->updateComponents()); }},
  };
  for (const Writer writer : {Writer::Connection, Writer::Process}) {
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(path.what) + " after a " + writerName(writer));
      open(instructors(), [](int request) {
        return request == fw::kDeleteRequest ? deleteIt(request) : renameToZane(request);
      });
      row(3);
      ASSERT_EQ(highlightedLastName(), "Brown");
      writeElsewhere(writer, deleteBrown);
      host.clearShown();
      path.act(*this);
      EXPECT_TRUE(list->requests.empty());
      const auto boxes = host.shown();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, "Record Retrieval Error");
      EXPECT_EQ(boxes[0].text,
                "This record was changed or deleted by another station.\nError: (Record Not Found "
                "(35)) attempting to access a record from the EMPLOYEE file.");
      // Refilled from the file: every other instructor there as he was.
      EXPECT_EQ(shown(), (Names{"Adams", "Baker", "O'Brien", "Smith-Jones", "St. John"}));
      EXPECT_EQ(browse->highlighted(), 3);
      list->finish();
      addInstructor("Brown", "first Brown", "");
    }
  }
}

// Changed by another station, the record reaches the form as the file holds it now.
TEST_F(BrowseTest, ARecordChangedElsewhereReachesTheFormAsItIsNow) {
  for (const Writer writer : {Writer::Connection, Writer::Process}) {
    SCOPED_TRACE(writerName(writer));
    std::string seen;
    open(instructors(), [&](int) {
      seen = std::string(rt::clip(dict::record(FileId::Employee).text(emp::FIRSTNAME)));
      return 2;
    });
    row(3);
    writeElsewhere(writer, renameBrownsFirstName);
    host.clearShown();
    press("?Change");
    EXPECT_EQ(seen, "Robin");
    EXPECT_TRUE(host.shown().empty());
    list->finish();
  }
}

bool addBates(rt::store::DataFile& f) {
  f.buffer().clear();
  f.buffer().setText(emp::LASTNAME, "Bates");
  return f.add() == rt::store::kNoError;
}
bool deleteBates(rt::store::DataFile& f) {
  f.buffer().setText(emp::LASTNAME, "Bates");
  return f.get(emp::keylastname) == rt::store::kNoError && f.erase() == rt::store::kNoError;
}

// The rows shown stand while nothing they were read from changed: regaining the focus, a
// forced reset, a form that wrote nothing and a narrowing key read nothing. A record written
// since, through the list's own file or by another station, is read at the next fill or key.
// Each read shows the wait cursor once (as does the form's write).
TEST_F(BrowseTest, AListReadsTheFileAgainOnlyWhenItsRowsCouldHaveChanged) {
  bool writes = false;
  open(instructors(),
       [&](int request) { return writes ? renameToZane(request) : cancel(request); });
  const auto gainFocus = [this] { deliver(input(rw::Input::Kind::Activated, 0)); };
  const struct Step {
    const char* what;
    std::function<void()> act;
    int waits;  // the wait cursor shown
    Names rows;
  } steps[] = {
      {"the focus regained", gainFocus, 0, kAll},
      {"a forced reset", [&] { list->resetComponents(true); }, 0, kAll},
      {"a form that wrote nothing", [&] { press("?Change"); }, 0, kAll},
      {"a record added by a connection of its own",
       [&] {
         writeElsewhere(Writer::Connection, addBates);
         gainFocus();
       },
       1,
       {"Adams", "Baker", "Bates", "Brown", "O'Brien", "Smith-Jones", "St. John"}},
      {"a narrowing key", [&] { typeKeys("b"); }, 0, {"Baker", "Bates", "Brown", "O'Brien"}},
      {"a narrowing key after a record deleted by another program",
       [&] {
         writeElsewhere(Writer::Process, deleteBates);
         typeKeys("a");
       },
       1,
       {"Baker"}},
      {"Backspace", [&] { key(rw::kKeyBackspace); }, 1, {"Baker", "Brown", "O'Brien"}},
      {"a form that wrote, then the focus and a forced reset",
       [&] {
         writes = true;
         row(1);
         press("?Change");
         gainFocus();
         list->resetComponents(true);
       },
       2,  // the write and one read
       {"Brown", "O'Brien"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int waits = host.busyOn;
    step.act();
    EXPECT_EQ(host.busyOn - waits, step.waits);
    EXPECT_EQ(shown(), step.rows);
  }
}

// Chosen in select mode but deleted meanwhile, a record is not handed to the caller: the list
// says so, refills and stays open.
TEST_F(BrowseTest, SelectModeDoesNotHandOverARecordDeletedElsewhere) {
  open(
      instructors(), [](int) { return 2; }, fw::kSelectRequest);
  row(3);
  writeElsewhere(Writer::Connection, deleteBrown);
  press("?Select");
  EXPECT_TRUE(list->pump());
  const auto boxes = host.shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Record Retrieval Error");
  EXPECT_EQ(shown().size(), kAll.size() - 1);
}

TEST_F(BrowseTest, ANewRecordOutsideTheOrdersFilterDoesNotShow) {
  fw::BrowseSettings s = instructors();
  s.orders[0].filter = "Emp:NAME <> 'hidden'";
  auto& rec = dict::record(FileId::Employee);
  open(s, [&](int) {
    rec.setText(emp::LASTNAME, "Carter");
    rec.setText(emp::NAME, "hidden");
    return dict::relate(FileId::Employee).insert() == fw::kDone ? 1 : 2;
  });
  row(2);
  key(rw::kKeyInsert);
  EXPECT_EQ(shown(), kAll);
  EXPECT_EQ(browse->highlighted(), 2);
}

TEST_F(BrowseTest, AFilterTheViewCannotUseEndsTheListAfterItsMessage) {
  fw::BrowseSettings s = instructors();
  s.orders[0].filter = "Emp:NOSUCHFIELD = 1";
  open(s);
  EXPECT_FALSE(list->pump());
  const auto boxes = host.shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "View Open Error");
  EXPECT_TRUE(shown().empty());
}

// A refill whose read fails halfway keeps the list, its rows and its highlight of a piece: the
// window closes after the message, and nothing meanwhile reads a row the list no longer has.
TEST_F(BrowseTest, ARefillThatCannotReadKeepsTheRowsItShows) {
  open(instructors());
  row(6);
  ASSERT_EQ(shown(), kAll);
  // Another program takes the table away under the open file: every read fails from now on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dict::access(FileId::Employee).file().path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "ALTER TABLE \"EMPLOYEE\" RENAME TO \"gone\"", nullptr, nullptr, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
  typeKeys("a");
  ASSERT_FALSE(host.shown().empty());
  EXPECT_EQ(host.shown().back().title, "Record Retrieval Error");
  EXPECT_EQ(browse->rowCount(), shown().size());
  browse->update();  // the highlighted row is one the list has
}

TEST_F(BrowseTest, DeletingTheLastRowDisablesChangeAndDelete) {
  fw::BrowseSettings s = instructors();
  s.orders[0].range = {fw::BrowseRange::fixed(0, rt::expr::Value::ofText("Adams"))};
  open(s,
       [](int) { return dict::relate(FileId::Employee).deleteRecord(false) == fw::kDone ? 1 : 2; });
  EXPECT_EQ(shown(), Names{"Adams"});
  key(rw::kKeyDelete);
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(disabled("?Change"));
  EXPECT_TRUE(disabled("?Delete"));
  EXPECT_FALSE(disabled("?Insert"));
}

TEST_F(BrowseTest, SelectModeHandsTheChosenRecordToTheCaller) {
  const struct Case {
    int request;
    std::function<void(BrowseTest&)> act;
    bool closed;
    int response;
  } cases[] = {
      {fw::kSelectRequest, [](BrowseTest& t) { t.row(5, true); }, true, 1},
      {fw::kSelectRequest, [](BrowseTest& t) { t.row(5), t.press("?Select"); }, true, 1},
      {fw::kSelectRequest, [](BrowseTest& t) { t.row(5), t.press("?Close"); }, true, 1},
      {fw::kSelectRequest, [](BrowseTest& t) { t.row(5), t.key(rw::kKeyEnter); }, true, 1},
      {0, [](BrowseTest& t) { t.row(5), t.press("?Select"); }, false, 0},
      {0, [](BrowseTest& t) { t.row(5), t.key(rw::kKeyEnter); }, false, 0},
  };
  for (const Case& c : cases) {
    open(
        instructors(), [](int) { return 2; }, c.request);
    EXPECT_EQ(hidden("?Select"), c.request != fw::kSelectRequest);
    EXPECT_EQ(disabled("?Select"), c.request != fw::kSelectRequest);
    c.act(*this);
    EXPECT_EQ(!list->pump(), c.closed);
    if (c.closed) {
      list->finish();
      EXPECT_EQ(list->response, c.response);
      EXPECT_EQ(highlightedLastName(), "Smith-Jones");
      EXPECT_TRUE(list->requests.empty());
    }
    list->finish();
  }
}

// In select mode Select is the button Enter presses while the list has rows; with none, Enter
// chooses nothing.
TEST_F(BrowseTest, SelectIsTheDefaultButtonWhileTheSelectListHasRows) {
  open(
      instructors(), [](int) { return 2; }, fw::kSelectRequest);
  const int select = list->window().control("?Select");
  EXPECT_EQ(list->window().window().defaultButton, select);
  typeKeys("zz");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(list->window().window().defaultButton, 0);
  key(rw::kKeyEnter);
  EXPECT_TRUE(list->pump()) << "Enter closed a list with no rows";
  key(rw::kKeyBackspace);
  key(rw::kKeyBackspace);
  EXPECT_EQ(shown(), kAll);
  EXPECT_EQ(list->window().window().defaultButton, select);
  list->finish();
}

TEST_F(BrowseTest, RangeLimitsKeepTheListToTheirRows) {
  std::string low = "B", high = "C";
  auto text = [](const std::string& s) { return [&s] { return rt::expr::Value::ofText(s); }; };
  const struct Case {
    const char* what;
    fw::BrowseRange range;
    Names rows;
  } cases[] = {
      {"fixed", fw::BrowseRange::fixed(0, rt::expr::Value::ofText("brown")), {"Brown"}},
      {"between", fw::BrowseRange::between(0, text(low), text(high)), {"Baker", "Brown"}},
  };
  for (const Case& c : cases) {
    fw::BrowseSettings s = instructors();
    s.orders[0].range = {c.range};
    open(s);
    EXPECT_EQ(shown(), c.rows) << c.what;
    list->finish();
  }
  // The values are read at every fill.
  fw::BrowseSettings s = instructors();
  s.orders[0].range = {fw::BrowseRange::between(0, text(low), text(high))};
  open(s);
  low = "O";
  high = "T";
  deliver(input(rw::Input::Kind::Activated, 0));  // a reset refills
  EXPECT_EQ(shown(), (Names{"O'Brien", "Smith-Jones", "St. John"}));
}

// The window hears of every fill and every move of the highlight, with the rows counted and
// the highlighted row's columns already in the record buffer.
TEST_F(BrowseTest, EveryFillAndMoveTellsTheWindowWithTheRowInTheBuffer) {
  std::vector<std::pair<std::size_t, std::string>> told;
  fw::BrowseSettings s = instructors();
  s.changed = [&] { told.emplace_back(browse->rowCount(), highlightedLastName()); };
  open(s);
  const struct Step {
    std::function<void()> act;
    std::size_t rows;
    const char* highlighted;
  } steps[] = {
      {[] {}, 6, "Adams"},
      {[&] { row(3); }, 6, "Brown"},
      {[&] { typeKeys("o'b"); }, 1, "O'Brien"},
      {[&] { key(rw::kKeyBackspace); }, 1, "O'Brien"},
  };
  for (const Step& step : steps) {
    step.act();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().first, step.rows) << step.highlighted;
    EXPECT_EQ(told.back().second, step.highlighted);
  }
}

TEST_F(BrowseTest, ClearingTheSearchShowsEveryRowAgain) {
  open(instructors());
  typeKeys("br");
  ASSERT_EQ(shown(), (Names{"Brown", "O'Brien"}));
  browse->clearSearch();
  EXPECT_EQ(search(), "");
  list->resetComponents(true);
  EXPECT_EQ(shown(), kAll);
  EXPECT_EQ(browse->searchText(1), "");
}

// Training records of the member in the member file's buffer, each with its member joined.
class TrainingBrowseTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    for (const char* last : {"Adams", "Baker"}) {
      auto& members = dict::relate(FileId::Customer);
      members.open();
      EXPECT_EQ(members.access().primeRecord(), fw::kDone);
      dict::record(FileId::Customer).setText(dict::cus::LASTNAME, last);
      EXPECT_EQ(members.insert(), fw::kDone);
      members.close();
    }
    addTraining(1, "First aid");
    addTraining(2, "Rescue");
    addTraining(1, "Fire");
    addTraining(9, "Orphan");  // no such member
  }
  // Written straight to the file: the file's rules would refuse a record with no member.
  static void addTraining(int member, const char* course) {
    auto& training = dict::relate(FileId::Orders);
    training.open();
    ASSERT_EQ(training.access().use(), fw::kDone);
    auto& r = dict::record(FileId::Orders);
    r.clear();
    r.setNumber(dict::ord::CUSTNUMBER, member);
    r.setText(dict::ord::TRANINIG, course);
    r.setNumber(dict::ord::ORDERNUMBER, ++orders);
    EXPECT_EQ(dict::file(FileId::Orders).add(), rt::store::kNoError);
    training.close();
  }
  static inline int orders = 0;
  static fw::BrowseSettings training() {
    fw::BrowseSettings s;
    s.list = "?BROWSE:1";
    s.tabSheet = "?CURRENTTAB";
    s.orders = {fw::BrowseOrder::plain(dict::ord::keycustomer)};
    auto* ord = &dict::record(FileId::Orders);
    auto* cus = &dict::record(FileId::Customer);
    s.columns = {{ord, dict::ord::TRANINIG}, {cus, dict::cus::LASTNAME}};
    s.join = {&dict::file(FileId::Customer), dict::cus::KeyCustNumber, {dict::ord::CUSTNUMBER}};
    s.insertControl = "?Insert";
    return s;
  }
  std::vector<Names> table() const {
    std::vector<Names> out;
    const auto& rows = list->window().state(1).rows;
    for (std::size_t r = 0; r < rows->size(); ++r)
      out.push_back(
          {std::string(rt::clip(rows->cell(r, 0))), std::string(rt::clip(rows->cell(r, 1)))});
    return out;
  }
};

TEST_F(TrainingBrowseTest, AnOuterJoinShowsEveryRecordOfThePrimaryFile) {
  open(training(), {}, 0, FileId::Orders);
  const std::vector<Names> rows = {
      {"First aid", "Adams"}, {"Fire", "Adams"}, {"Rescue", "Baker"}, {"Orphan", ""}};
  EXPECT_EQ(table().size(), rows.size());
  for (const Names& r : rows)
    EXPECT_NE(std::find(table().begin(), table().end(), r), table().end()) << r[0];
}

TEST_F(TrainingBrowseTest, ARangeOnARelatedRecordFollowsItAndPrimesNewRecords) {
  auto& member = dict::record(FileId::Customer);
  fw::BrowseSettings s = training();
  s.join = {};
  s.columns.pop_back();
  s.orders[0].range = {fw::BrowseRange::ofRecord(0, member, dict::cus::CUSTNUMBER)};
  member.setNumber(dict::cus::CUSTNUMBER, 1);
  int primedFor = 0;
  open(
      s,
      [&](int) {
        primedFor = dict::record(FileId::Orders).number(dict::ord::CUSTNUMBER);
        return 2;
      },
      0, FileId::Orders);
  EXPECT_EQ(shown(), (Names{"First aid", "Fire"}));
  key(rw::kKeyInsert);
  EXPECT_EQ(primedFor, 1);  // inside the range
  member.setNumber(dict::cus::CUSTNUMBER, 2);
  deliver(input(rw::Input::Kind::Activated, 0));
  EXPECT_EQ(shown(), Names{"Rescue"});
}

// A range that follows a value of the window (the member highlighted in another list) refills
// the list on a plain reset once the value changed, and only then, starting at its first row.
TEST_F(TrainingBrowseTest, ARangeThatFollowsAValueRefillsOnlyOnceItChanged) {
  std::int64_t member = 1;
  int told = 0;
  fw::BrowseSettings s = training();
  s.join = {};
  s.columns.pop_back();
  s.orders[0].range = {
      fw::BrowseRange::following(0, [&] { return rt::expr::Value::ofNumber(member); })};
  s.changed = [&] { ++told; };
  open(s, {}, 0, FileId::Orders);
  EXPECT_EQ(shown(), (Names{"First aid", "Fire"}));
  row(2);
  const struct Case {
    std::int64_t member;
    Names rows;
    bool refilled;
  } cases[] = {
      {1, {"First aid", "Fire"}, false},
      {2, {"Rescue"}, true},
      {2, {"Rescue"}, false},
      {7, {}, true},
      {1, {"First aid", "Fire"}, true},
  };
  for (const Case& c : cases) {
    member = c.member;
    const int before = told;
    list->resetComponents(false);
    EXPECT_EQ(shown(), c.rows) << c.member;
    EXPECT_EQ(told > before, c.refilled) << c.member;
    if (c.refilled) {
      EXPECT_EQ(browse->highlighted(), c.rows.empty() ? 0 : 1) << c.member;
    }
  }
}

// A typed character is no date: on an order by completion date it moves nothing.
TEST_F(TrainingBrowseTest, AStepLocatorOnADateMovesNothing) {
  fw::BrowseSettings s = training();
  s.orders = {fw::BrowseOrder::stepLocator(dict::ord::followupkey)};
  open(s, {}, 0, FileId::Orders);
  for (const char* typed : {"2", "a", "z"}) {
    row(2);
    typeKeys(typed);
    EXPECT_EQ(browse->highlighted(), 2) << typed;
  }
}

// A list joined to Customer only reads it, released or not: the training file can start a
// write while the member file is in one of its own. The next fill opens the view again.
TEST_F(TrainingBrowseTest, AJoinedViewLetsBothFilesWriteAtOnce) {
  open(training(), {}, 0, FileId::Orders);
  ASSERT_EQ(table().size(), 4u);
  dict::relate(FileId::Customer).open();
  rt::store::DataFile& members = dict::file(FileId::Customer);
  rt::store::DataFile& orders = dict::file(FileId::Orders);
  for (const bool released : {false, true}) {
    if (released) browse->releaseView();
    ASSERT_EQ(members.begin(1), rt::store::kNoError);
    EXPECT_EQ(orders.begin(1), rt::store::kNoError) << released;
    if (orders.inTransaction()) orders.rollback();
    members.rollback();
  }
  dict::relate(FileId::Customer).close();
  list->resetComponents(true);
  EXPECT_EQ(table().size(), 4u);
}

// A released view holds no row: loading the highlighted row reads it whole again, never
// leaving the buffer with its columns over the last row the fill read.
TEST_F(TrainingBrowseTest, AReleasedListStillLoadsItsHighlightedRecordWhole) {
  open(training(), {}, 0, FileId::Orders);
  ASSERT_EQ(table().size(), 4u);
  row(1);
  const std::string course = table()[0][0];
  browse->releaseView();
  ASSERT_TRUE(list->updateComponents());
  const rt::store::RecordBuffer& r = dict::record(FileId::Orders);
  EXPECT_EQ(rt::clip(r.text(dict::ord::TRANINIG)), course);
  // A field no column shows: the highlighted record's member (the first row's, by member
  // number), not the last row's, the orphan of member 9.
  EXPECT_EQ(r.number(dict::ord::CUSTNUMBER), 1);
}

// A refill keeps the filter the view holds when its text and the search are unchanged; a name
// bound into it is still read anew at every fill.
TEST_F(TrainingBrowseTest, ARefillReadsBoundNamesAnewThroughTheFilterItKeeps) {
  std::int64_t member = 1;
  rt::expr::bindName("TESTMEMBER", [&] { return rt::expr::Value::ofNumber(member); });
  fw::BrowseSettings s = training();
  s.join = {};
  s.columns.pop_back();
  s.orders[0].filter = "(ORD:CUSTNUMBER = TESTMEMBER)";
  open(s, {}, 0, FileId::Orders);
  const struct Case {
    std::int64_t member;
    Names rows;
  } cases[] = {{1, {"First aid", "Fire"}}, {2, {"Rescue"}}, {5, {}}, {9, {"Orphan"}}};
  for (const Case& c : cases) {
    member = c.member;
    list->resetComponents(true);
    EXPECT_EQ(shown(), c.rows) << c.member;
  }
  list->finish();
  rt::expr::unbindName("TESTMEMBER");
}

}  // namespace
