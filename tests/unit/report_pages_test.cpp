#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/date.h"
#include "runtime/report/report.h"

namespace {

using rt::report::Page;
using rt::report::PageModel;
using rt::report::PageText;
using rt::report::Report;
using rt::report::ReportStructure;

ReportStructure parse(const std::string& text) {
  std::vector<ReportStructure> reports;
  std::string error;
  EXPECT_TRUE(rt::report::parseReports("", "module m\n" + text, &reports, &error)) << error;
  return reports.empty() ? ReportStructure{} : reports.front();
}

// The texts of a page in reading order: top to bottom, then left to right.
std::vector<std::string> textsOf(const Page& page) {
  std::vector<const PageText*> sorted;
  for (const PageText& t : page.texts) sorted.push_back(&t);
  std::stable_sort(sorted.begin(), sorted.end(), [](const PageText* a, const PageText* b) {
    return a->box.y != b->box.y ? a->box.y < b->box.y : a->left < b->left;
  });
  std::vector<std::string> texts;
  for (const PageText* t : sorted) texts.push_back(t->text);
  return texts;
}

const PageText* find(const Page& page, std::string_view text) {
  for (const PageText& t : page.texts) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

// Prints one detail per name, with ?NAME bound to the name being printed.
std::shared_ptr<const PageModel> run(Report& report, const std::vector<std::string>& names) {
  std::string name;
  EXPECT_TRUE(report.bind("?NAME", [&] { return name; }));
  report.open();
  for (const std::string& n : names) {
    name = n;
    report.printDetail();
  }
  return report.close();
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) names.push_back("n" + std::to_string(i));
  return names;
}

// A body with room for five details of 200, a form, a header and a footer with counts.
const std::string kFlow = R"(report FLOW
  title "Flow Report"
  at 500 1000 7000 1000
  font Arial 10
  band form
    at 0 0 8500 11000
    control box
      at 100 100 8300 10800
  band header
    at 500 200 7000 600
    control string
      at 0 0 7000 200
      text "Head"
  band detail
    at 100 0 7000 200
    control string ?NAME
      at 0 0 3000 200
  band footer
    at 500 10000 7000 300
    control string ?PAGECOUNT
      at 0 0 2000 200
      picture "pPage <<#p"
      flags pagenumber
    control string ?ONPAGE
      at 3000 0 1000 200
      count page
    control string ?TOTAL
      at 5000 0 1000 200
      count never
end
)";

TEST(ReportPages, DetailsFlowDownTheBodyAndBreakToNewPages) {
  struct Case {
    int records;
    int pages;
    int onLastPage;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {5, 1, 5}, {6, 2, 1}, {11, 3, 1}};
  const ReportStructure s = parse(kFlow);
  for (const Case& c : cases) {
    Report report(s);
    const auto model = run(report, numbered(c.records));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(static_cast<int>(model->pages.size()), c.pages) << c.records;
    EXPECT_EQ(model->title, "Flow Report");
    for (int i = 0; i < c.records; ++i) {
      const Page& page = model->pages[static_cast<std::size_t>(i / 5)];
      const PageText* t = find(page, "n" + std::to_string(i + 1));
      ASSERT_NE(t, nullptr) << i;
      EXPECT_EQ(t->box.x, 600) << "the body's left and the band's offset";
      EXPECT_EQ(t->box.y, 1000 + (i % 5) * 200) << i;
    }
    if (c.pages > 0) {
      const Page& last = model->pages.back();
      EXPECT_EQ(std::count_if(last.texts.begin(), last.texts.end(),
                              [](const PageText& t) { return t.text[0] == 'n'; }),
                c.onLastPage);
    }
  }
}

TEST(ReportPages, FormHeaderAndFooterOnEveryPage) {
  const ReportStructure s = parse(kFlow);
  Report report(s);
  const auto model = run(report, numbered(12));
  ASSERT_EQ(model->pages.size(), 3u);
  const std::string counts[3][2] = {{"5", "5"}, {"5", "10"}, {"2", "12"}};
  for (std::size_t p = 0; p < 3; ++p) {
    const Page& page = model->pages[p];
    EXPECT_EQ(page.number, static_cast<int>(p + 1));
    ASSERT_EQ(page.boxes.size(), 1u);
    EXPECT_EQ(page.boxes[0].at, (rt::report::Rect{100, 100, 8300, 10800}));
    const std::vector<std::string> texts = textsOf(page);
    EXPECT_EQ(texts.front(), "Head");
    const PageText* head = find(page, "Head");
    EXPECT_EQ(head->box, (rt::report::Rect{500, 200, 7000, 200}));
    // The footer: page number, the count of this page, the count so far.
    const std::vector<std::string> footer(texts.end() - 3, texts.end());
    EXPECT_EQ(footer, (std::vector<std::string>{"Page " + std::to_string(p + 1), counts[p][0],
                                                counts[p][1]}));
    EXPECT_EQ(find(page, footer[0])->box.y, 10000);
  }
}

TEST(ReportPages, ClosingWithoutOpeningGivesNoModel) {
  const ReportStructure s = parse(kFlow);
  Report report(s);
  report.printDetail();  // not open: nothing
  EXPECT_EQ(report.close(), nullptr);
  report.open();
  const auto empty = report.close();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->pages.empty());
}

// A group on ?TEAM: its header shows the team, the detail numbers its lines within the group,
// the footer counts them; the page footer counts per page and in total.
const std::string kGroups = R"(report GROUPS
  at 0 1000 8000 1000
  font Arial 10
  break ?TEAM
  band header
    at 0 200 8000 600
    control string
      at 0 0 8000 200
      text "Head"
  band groupheader
    at 0 0 8000 200
    control string ?TEAM
      at 0 0 2000 200
  band detail
    at 0 0 8000 200
    control string ?NUMBER
      at 0 0 500 200
      count group
    control string ?NAME
      at 1000 0 3000 200
  band groupfooter
    at 0 0 8000 200
    control string
      at 0 0 1000 200
      text "Members:"
    control string ?INGROUP
      at 1000 0 1000 200
      count group
  band footer
    at 0 10000 8000 300
    control string ?ONPAGE
      at 0 0 1000 200
      count page
    control string ?TOTAL
      at 2000 0 1000 200
      count never
end
)";

TEST(ReportPages, GroupsCloseWithTheirFooterOnAChangeAndAtTheEnd) {
  const ReportStructure s = parse(kGroups);
  Report report(s);
  std::string team, name;
  ASSERT_TRUE(report.bind("?TEAM", [&] { return team; }));
  ASSERT_TRUE(report.bind("?name", [&] { return name; }));  // any case
  report.open();
  for (const auto& [t, n] : {std::pair{"Alpha", "ann"}, {"Alpha", "bob"}, {"Bravo", "cy"}}) {
    team = t;
    name = n;
    report.printDetail();
  }
  const auto model = report.close();
  ASSERT_EQ(model->pages.size(), 2u);
  // Five slots a page: Bravo's header fills page 1, so its line goes to page 2.
  EXPECT_EQ(textsOf(model->pages[0]),
            (std::vector<std::string>{"Head", "Alpha", "1", "ann", "2", "bob", "Members:", "2",
                                      "Bravo", "2", "2"}));
  EXPECT_EQ(textsOf(model->pages[1]),
            (std::vector<std::string>{"Head", "1", "cy", "Members:", "1", "1", "3"}));
  EXPECT_EQ(find(model->pages[1], "cy")->box.y, 1000);
}

std::string oneString(std::string_view picture, std::string_view align = "left") {
  std::string text = R"(report ONE
  at 0 1000 8000 1000
  font Arial 8
  band detail
    at 0 0 8000 200
    control string ?NAME
      at 1000 0 2000 200
      align )" + std::string(align) +
                     "\n";
  if (!picture.empty()) text += "      picture \"" + std::string(picture) + "\"\n";
  return text + "end\n";
}

TEST(ReportPages, ValuesShowThroughTheirPictures) {
  const int day = rt::dayNumber(2024, 3, 14);
  struct Case {
    std::string_view picture;
    std::string value;
    std::string_view shown;
  };
  const Case cases[] = {
      {"", "Smith     ", "Smith"},
      {"s60", "  Smith, Ann   ", "  Smith, Ann"},
      {"s5", "Smithers", "Smith"},
      {"s4", "Ann  Lee", "Ann"},  // cut at the width, then the blanks before the cut go
      {"s4", "C\u00f4t\u00e9-Nord", "C\u00f4t\u00e9"},  // the width counts characters, not bytes
      {"n13", "1234", "1,234"},
      {"n-10.0", "-42", "-42"},
      {"D3B", "0", ""},
      {"D3B", std::to_string(day), "Mar 14,2024"},
      {"D17", std::to_string(day), "3/14/2024"},
      {"T7", std::to_string(9 * 360000 + 5 * 6000 + 1), "9:05 AM"},
  };
  for (const Case& c : cases) {
    const ReportStructure s = parse(oneString(c.picture));
    Report report(s);
    const auto model = run(report, {c.value});
    ASSERT_EQ(model->pages.size(), 1u);
    ASSERT_EQ(model->pages[0].texts.size(), 1u);
    EXPECT_EQ(model->pages[0].texts[0].text, c.shown) << c.picture << " " << c.value;
  }
}

TEST(ReportPages, AlignmentPlacesTheMeasuredText) {
  const int width = rt::report::textWidth({"Arial", 8, false, false}, "Records:");
  struct Case {
    std::string_view align;
    int left;
  };
  const Case cases[] = {
      {"left", 1000}, {"center", 1000 + (2000 - width) / 2}, {"right", 3000 - width}};
  for (const Case& c : cases) {
    const ReportStructure s = parse(oneString("", c.align));
    Report report(s);
    const auto model = run(report, {"Records:"});
    const PageText& t = model->pages.at(0).texts.at(0);
    EXPECT_EQ(t.left, c.left) << c.align;
    EXPECT_EQ(t.width, width);
    EXPECT_EQ(model->fonts.at(static_cast<std::size_t>(t.font)),
              (rt::report::Font{"Arial", 8, false, false}));
  }
}

// A detail with a memo in a growing text box: ten lines of 155 (Arial 10) make the band 1950
// high, more than the body's 1000.
std::string memoReport(std::string_view bandFlags, std::string_view boxFlags) {
  return R"(report MEMO
  at 0 1000 8000 1000
  font Arial 10
  band header
    at 0 200 8000 600
    control string
      at 0 0 8000 200
      text "Head"
  band detail
    at 0 0 8000 600
)" + std::string(bandFlags) +
         R"(
    control string
      at 0 0 8000 200
      text "Title"
    control text ?NAME
      at 0 200 2000 200
)" + std::string(boxFlags) +
         R"(
    control string
      at 0 400 8000 200
      text "After"
end
)";
}

TEST(ReportPages, AMemoWrapsOntoTheNextPageWhereTheBandMaySplit) {
  std::string memo;
  for (int i = 1; i <= 10; ++i) memo += "line " + std::to_string(i) + "\n";
  struct Case {
    std::string_view bandFlags, boxFlags;
    std::vector<std::vector<std::string>> pages;
  };
  const Case cases[] = {
      // Lines that fit stay on page 1; the rest and what follows the box go on to page 2.
      {"    flags split",
       "      flags grow",
       {{"Head", "Title", "line 1", "line 2", "line 3", "line 4", "line 5"},
        {"Head", "line 6", "line 7", "line 8", "line 9", "line 10", "After"}}},
      // A band that may not split is cut at the end of the body.
      {"",
       "      flags grow",
       {{"Head", "Title", "line 1", "line 2", "line 3", "line 4", "line 5"}}},
      // A box that does not grow shows the lines its height holds.
      {"", "", {{"Head", "Title", "line 1", "After"}}},
  };
  for (const Case& c : cases) {
    const ReportStructure s = parse(memoReport(c.bandFlags, c.boxFlags));
    Report report(s);
    const auto model = run(report, {memo});
    ASSERT_EQ(model->pages.size(), c.pages.size()) << c.bandFlags << c.boxFlags;
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
      EXPECT_EQ(textsOf(model->pages[p]), c.pages[p]) << c.bandFlags << c.boxFlags;
    }
  }
  // On page 2 the memo goes on at the top of the body, the text after it below its last line.
  const ReportStructure s = parse(memoReport("    flags split", "      flags grow"));
  Report report(s);
  const auto model = run(report, {memo});
  EXPECT_EQ(find(model->pages[1], "line 6")->box.y, 1000);
  EXPECT_EQ(find(model->pages[1], "After")->box.y, 1000 + 5 * 155);
}

TEST(ReportPages, ABandThatDoesNotFitMovesWholeToTheNextPage) {
  const ReportStructure s = parse(memoReport("", "      flags grow"));
  Report report(s);
  // Two lines make the band 710 high: the second record's band moves whole to page 2.
  const auto model = run(report, {"a\nb", "c\nd"});
  ASSERT_EQ(model->pages.size(), 2u);
  EXPECT_EQ(textsOf(model->pages[0]),
            (std::vector<std::string>{"Head", "Title", "a", "b", "After"}));
  EXPECT_EQ(textsOf(model->pages[1]),
            (std::vector<std::string>{"Head", "Title", "c", "d", "After"}));
}

TEST(ReportPages, CourseListCountsItsLinesAndStampsItsFooters) {
  const ReportStructure* s = rt::report::findReport("crewledger$crewledger004", "P7$REPORT");
  ASSERT_NE(s, nullptr);
  Report report(*s);
  std::string course;
  ASSERT_TRUE(report.bind("?COU1:COURSES", [&] { return course; }));
  EXPECT_FALSE(report.bind("?NOSUCH", [] { return std::string(); }));
  report.open();
  ASSERT_TRUE(report.setText("?REPORTDATESTAMP:2", "3/14/2024"));
  ASSERT_TRUE(report.setText("?REPORTTIMESTAMP:2", "9:05 AM"));
  const int courses = 60;  // 47 lines of 197 fit the body of 9260
  for (int i = 1; i <= courses; ++i) {
    course = "Course " + std::to_string(i) + std::string(50, ' ');
    report.printDetail();
  }
  const auto model = report.close();
  ASSERT_EQ(model->pages.size(), 2u);
  EXPECT_EQ(model->title, "courses Report");
  const std::string totals[] = {"47", "60"};
  for (std::size_t p = 0; p < 2; ++p) {
    const std::vector<std::string> texts = textsOf(model->pages[p]);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2),
              (std::vector<std::string>{"CL Courses", "Course Name"}));
    EXPECT_EQ(std::vector<std::string>(texts.end() - 7, texts.end()),
              (std::vector<std::string>{"Date:", "3/14/2024", "Time:", "9:05 AM",
                                        "Records:", totals[p], "Page " + std::to_string(p + 1)}));
    ASSERT_EQ(model->pages[p].lines.size(), 1u);
  }
  // Right-aligned in 52 to 4052 of the body, which starts 250 across.
  const PageText* first = find(model->pages[0], "Course 1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->left + first->width, 250 + 4052);
  EXPECT_EQ(first->box.y, 1240 + 10);
  EXPECT_EQ(find(model->pages[1], "Course 48")->box.y, 1240 + 10);
}

TEST(ReportPages, InstructorNamesTakeTheReportsSizeInTheirOwnFont) {
  const ReportStructure* s = rt::report::findReport("crewledger$crewledger004", "P13$REPORT");
  ASSERT_NE(s, nullptr);
  Report report(*s);
  std::string name = "Ng, Tam";
  ASSERT_TRUE(report.bind("?EMP:NAME", [&] { return name; }));
  report.open();
  report.printDetail();
  const auto model = report.close();
  const PageText* t = find(model->pages.at(0), "Ng, Tam");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->left + t->width, 250 + 7948);
  EXPECT_EQ(model->fonts.at(static_cast<std::size_t>(t->font)),
            (rt::report::Font{"Segoe UI", 8, false, false}));
  EXPECT_EQ(find(model->pages[0], "Records:"), nullptr);
}

}  // namespace

namespace {

// Chinese, Cyrillic and accented texts on the course list (right-aligned in 52 to 4052 of the
// body, Segoe UI 8) and the certificate (the member's name centred in 615 to 7334, Arial 16
// bold italic): each measured in the face that draws it, so it stands whole in its box where
// its alignment puts it. An ideograph is one em: 8000/72 thousandths at 8 points.
TEST(ReportPages, TextsInAnyScriptStandWhereTheirAlignmentPutsThem) {
  struct Case {
    const char* module;
    const char* label;
    const char* use;
    std::string text;
    int width;
    int boxLeft, boxRight;
    rt::report::Align align;
    bool ownFace;  // drawn in a face other than Liberation Sans
  };
  const Case cases[] = {
      {"crewledger$crewledger004", "P7$REPORT", "?COU1:COURSES",
       "\u6025\u6551\u8BAD\u7EC3\u8BFE\u7A0B", 667, 250 + 52, 250 + 4052, rt::report::Align::Right,
       true},
      {"crewledger$crewledger004", "P7$REPORT", "?COU1:COURSES",
       "\u041F\u0435\u0440\u0432\u0430\u044F \u043F\u043E\u043C\u043E\u0449\u044C", 825, 250 + 52,
       250 + 4052, rt::report::Align::Right, false},
      {"crewledger$crewledger004", "P7$REPORT", "?COU1:COURSES", "Zo\u00EB \u00C5ngstr\u00F6m", 698,
       250 + 52, 250 + 4052, rt::report::Align::Right, false},
      {"crewledger$crewledger002", "P38$EPORT", "?ORD:NAME", "\u674E\u8001\u5E08", 667, 250 + 615,
       250 + 615 + 6719, rt::report::Align::Center, true},
      {"crewledger$crewledger002", "P38$EPORT", "?ORD:NAME",
       "\u041F\u0435\u0442\u0440\u043E\u0432\u0430, \u0410\u043D\u043D\u0430", 1686, 250 + 615,
       250 + 615 + 6719, rt::report::Align::Center, false},
      {"crewledger$crewledger002", "P38$EPORT", "?ORD:NAME", "\u00C5ngstr\u00F6m, Zo\u00EB", 1568,
       250 + 615, 250 + 615 + 6719, rt::report::Align::Center, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ReportStructure* s = rt::report::findReport(c.module, c.label);
    ASSERT_NE(s, nullptr);
    Report report(*s);
    ASSERT_TRUE(report.bind(c.use, [&] { return c.text; }));
    report.open();
    report.printDetail();
    const auto model = report.close();
    const PageText* t = find(model->pages.at(0), c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->box.x, c.boxLeft);
    EXPECT_EQ(t->box.x + t->box.width, c.boxRight);
    EXPECT_EQ(t->align, c.align);
    EXPECT_EQ(t->left, c.align == rt::report::Align::Right
                           ? c.boxRight - c.width
                           : c.boxLeft + (c.boxRight - c.boxLeft - c.width) / 2);
    EXPECT_EQ(!t->runs.empty(), c.ownFace);
  }
}

}  // namespace

namespace {

const rt::report::Font& fontOf(const PageModel& model, const PageText& t) {
  return model.fonts.at(static_cast<std::size_t>(t.font));
}

// A fitting string prints in its designed size when its text fits, else in the largest smaller
// size that does (the smallest, 6 points, when none does), on the designed baseline.
TEST(ReportPages, AFittingStringTakesTheLargestSizeThatFits) {
  const rt::report::Font bold12{"Arial", 12, true, false};
  const std::string text = "Exercise:";
  const int at12 = rt::report::textWidth(bold12, text);
  const int at10 = rt::report::textWidth({"Arial", 10, true, false}, text);
  struct Case {
    int boxWidth;
    int size;
  };
  const Case cases[] = {{at12, 12}, {at12 - 1, 11}, {at10, 10}, {at10 - 1, 9}, {10, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxWidth);
    const ReportStructure s = parse(R"(report FIT
  at 0 1000 8000 1000
  font Arial 10
  band detail
    at 0 0 8000 300
    control string ?NAME
      at 1000 40 )" + std::to_string(c.boxWidth) +
                                    R"( 210
      font Arial 12 bold
      flags fit
end
)");
    Report report(s);
    const auto model = run(report, {text});
    const PageText& t = model->pages.at(0).texts.at(0);
    const rt::report::Font& font = fontOf(*model, t);
    EXPECT_EQ(font, (rt::report::Font{"Arial", c.size, true, false}));
    EXPECT_EQ(t.width, rt::report::textWidth(font, text));
    if (c.size > 6) {
      EXPECT_LE(t.width, c.boxWidth);
    }
    EXPECT_EQ(t.box, (rt::report::Rect{1000, 1040, c.boxWidth, 210}));
    EXPECT_EQ(t.box.y + t.drop + rt::report::ascent(font), 1040 + rt::report::ascent(bold12));
  }
}

// The exercise report's labels keep their places and end a blank short of their values; the
// assessment questions are in the labels' size, bold Segoe UI 12, where they fit before the
// answers, and in the largest size that fits where they do not.
TEST(ReportPages, ExerciseReportLabelsFitBeforeTheirValues) {
  const ReportStructure* s = rt::report::findReport("crewledger$crewledger003", "P17$REPORT");
  ASSERT_NE(s, nullptr);
  Report report(*s);
  const std::pair<const char*, const char*> values[] = {
      {"?EXE:ASSET", "Harbour Tug"},
      {"?EXE:REF", "EX-24"},
      {"?EXE:TYPE", "North Pier"},
      {"?EXE:TEAM", "Blue Watch"},
      {"?EXE:COORDINATOR", "Lee St. Clair"},
      {"?EXE:NAME", "Harbour Rescue Drill"},
      {"?EXE:START", "09:00"},
      {"?EXE:STOP", "11:30"},
      {"?PAT:NAME", "Baker"},
      {"?PAT:EXNAME", "Harbour Rescue Drill"},
  };
  for (const auto& [use, value] : values) {
    ASSERT_TRUE(report.bind(use, [value] { return std::string(value); })) << use;
  }
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(report.bind("?EXE:A" + std::to_string(i), [] { return std::string("Yes"); }));
  }
  report.open();
  report.printDetail();
  const auto model = report.close();
  ASSERT_EQ(model->pages.size(), 1u);
  const Page& page = model->pages[0];
  const rt::report::Font designed{"Segoe UI", 12, true, false};
  const int blank = rt::report::textWidth(designed, " ");

  // The page header stands at 250 across and down.
  const std::pair<const char*, const char*> rows[] = {
      {"Asset:", "Harbour Tug"},     {"Ref:", "EX-24"},
      {"Location:", "North Pier"},   {"Team:", "Blue Watch"},
      {"Coord/s:", "Lee St. Clair"}, {"Exercise:", "Harbour Rescue Drill"},
      {"Start:", "09:00"},           {"Stop:", "11:30"},
  };
  const struct {
    const char* label;
    int x;
  } places[] = {{"Asset:", 62},   {"Ref:", 4865},      {"Location:", 62}, {"Team:", 4865},
                {"Coord/s:", 62}, {"Exercise:", 4865}, {"Start:", 2135},  {"Stop:", 3323}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& [label, value] = rows[i];
    SCOPED_TRACE(label);
    const PageText* l = find(page, label);
    const PageText* v = find(page, value);
    ASSERT_TRUE(l && v);
    EXPECT_EQ(l->left, 250 + places[i].x);
    EXPECT_LE(l->left + l->width + blank, v->left) << "runs into its value";
    const rt::report::Font& font = fontOf(*model, *l);
    EXPECT_EQ(l->box.y + l->drop + rt::report::ascent(font),
              v->box.y + rt::report::ascent(designed))
        << "not on its value's baseline";
    // The largest size that fits: one point larger would not.
    if (font.size < 12) {
      rt::report::Font larger = font;
      ++larger.size;
      EXPECT_GT(l->left + rt::report::textWidth(larger, label) + blank, v->left);
    } else {
      EXPECT_EQ(font, designed);
    }
  }

  int questions = 0, inDesignedSize = 0;
  for (const PageText& t : page.texts) {
    if (t.text.size() < 10 || t.text.back() != '?') continue;
    SCOPED_TRACE(t.text);
    ++questions;
    const rt::report::Font& font = fontOf(*model, t);
    const int answer = 250 + 4396;
    EXPECT_EQ(t.left, 250 + 62);
    EXPECT_LE(t.left + t.width + blank, answer);
    const bool fits = t.left + rt::report::textWidth(designed, t.text) + blank <= answer;
    EXPECT_EQ(font == designed, fits);
    if (font == designed) ++inDesignedSize;
    EXPECT_GE(font.size, 9);
  }
  EXPECT_EQ(questions, 10);
  EXPECT_EQ(inDesignedSize, 7);  // all but the three longest
}

}  // namespace
