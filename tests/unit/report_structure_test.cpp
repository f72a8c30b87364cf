/*
 * Unit tests for the report text format: parseReports turns a module's text into ReportStructure
 * values, and findReport looks a parsed report up by module and label. One test feeds a sample
 * using every statement and checks the parsed fields. Another feeds a table of broken texts and
 * checks the exact line-numbered message, and that a failed parse leaves the output vector as it
 * was. The linked-report tests walk the embedded resources named "reports/…", parse each under a
 * module name built from its file name, then check lookups, known values and that page bands fit
 * on the paper.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/structure.h"
#include "runtime/window/structure.h"

namespace {

using rt::report::Align;
using rt::report::BandKind;
using rt::report::ControlType;
using rt::report::CountReset;
using rt::report::ReportStructure;

// Every statement of the format.
constexpr std::string_view kFull = R"(module test$reports   # a comment
report P70$REPORT
  title "Orders Report"
  at 250 1312 8000 9125
  font "Microsoft Sans Serif" 8
  paper letter landscape
  break ?ORD:CUSTNUMBER
  band form
    at 0 0 11000 8500
    control box
      at 10 10 8000 10604
      color 0000FFH
      fill FFFFFF
  band header
    at 250 250 8000 1052
    font "Segoe UI" 10 bold
    control string
      at 0 52 8000 240
      text "Say ""hi"""
      font "Segoe UI" 12 bold italic
      align center
    control image
      at 0 0 300 300
      text "images\alarm2.ico"
  band groupheader
    at 0 0 8000 100
  band detail
    at 177 0 7990 198
    flags split
    control string ?ORD:FOLLOWUP
      at 7115 0 729 167
      picture @D3B
      align right
    control text ?ORD:NOTES
      at 0 0 3000 198
      font "Segoe UI"
      flags grow
  band groupfooter
    at 0 0 8000 90
  band footer
    at 250 10500 8000 448
    control string ?COUNT
      at 4104 52 1000 167
      picture n13
      count page
    control string ?PAGECOUNT:2
      at 6950 52 900 167
      picture "pPage <<#p"
      flags pagenumber
    control line
      at 0 0 8000 0
end
)";

TEST(ReportStructure, ParsesEveryStatement) {
  std::vector<ReportStructure> reports;
  std::string error;
  // The first argument is the module name the text must declare; its "module test$reports" line
  // matches, so the parse goes on to the report.
  ASSERT_TRUE(rt::report::parseReports("test$reports", kFull, &reports, &error)) << error;
  ASSERT_EQ(reports.size(), 1u);
  const ReportStructure& r = reports[0];
  EXPECT_EQ(r.module, "test$reports");
  EXPECT_EQ(r.label, "P70$REPORT");
  EXPECT_EQ(r.title, "Orders Report");
  // "at" takes its four numbers as x, y, width, height, so "at 250 1312 8000 9125" gives this Rect
  // field for field.
  EXPECT_EQ(r.body, (rt::report::Rect{250, 1312, 8000, 9125}));
  EXPECT_EQ(r.font, (rt::report::Font{"Microsoft Sans Serif", 8, false, false}));
  EXPECT_EQ(r.orientation, rt::report::Orientation::Landscape);
  // The paper size is never written as numbers in kFull; "paper letter landscape" alone yields
  // 11000 wide by 8500 high.
  EXPECT_EQ(r.paperWidth, 11000);
  EXPECT_EQ(r.paperHeight, 8500);
  EXPECT_EQ(r.breakOn, "?ORD:CUSTNUMBER");

  const auto& form = r.band(BandKind::Form);
  ASSERT_TRUE(form.present);
  ASSERT_EQ(form.controls.size(), 1u);
  EXPECT_EQ(form.controls[0].type, ControlType::Box);
  // A colour parses as hex with or without a trailing H: "0000FFH" gives 0x0000FF and "FFFFFF"
  // gives 0xFFFFFF.
  EXPECT_EQ(form.controls[0].color, 0x0000FF);
  EXPECT_EQ(form.controls[0].fill, 0xFFFFFF);

  const auto& header = r.band(BandKind::Header);
  // Font fields are name, size, bold, italic; "10 bold" sets bold and leaves italic off.
  EXPECT_EQ(header.font, (rt::report::Font{"Segoe UI", 10, true, false}));
  ASSERT_EQ(header.controls.size(), 2u);
  // Inside a quoted text a doubled quote stands for one, so "Say ""hi""" parses to Say "hi".
  EXPECT_EQ(header.controls[0].text, "Say \"hi\"");
  EXPECT_EQ(header.controls[0].align, Align::Center);
  EXPECT_EQ(header.controls[0].font, (rt::report::Font{"Segoe UI", 12, true, true}));
  EXPECT_EQ(header.controls[1].type, ControlType::Image);
  // kFull is a raw string, so the file name holds one backslash, and the parser keeps it as
  // written.
  EXPECT_EQ(header.controls[1].text, "images\\alarm2.ico");

  const auto& detail = r.band(BandKind::Detail);
  EXPECT_TRUE(detail.split);
  EXPECT_EQ(detail.at, (rt::report::Rect{177, 0, 7990, 198}));
  ASSERT_EQ(detail.controls.size(), 2u);
  EXPECT_EQ(detail.controls[0].use, "?ORD:FOLLOWUP");
  ASSERT_TRUE(detail.controls[0].picture.has_value());
  // "picture @D3B" parses to a picture of the Date kind.
  EXPECT_EQ(detail.controls[0].picture->kind, rt::PictureKind::Date);
  EXPECT_EQ(detail.controls[1].type, ControlType::Text);
  EXPECT_TRUE(detail.controls[1].grow);
  // A font given only a name parses with size 0 and neither bold nor italic.
  EXPECT_EQ(detail.controls[1].font, (rt::report::Font{"Segoe UI", 0, false, false}));
  // These bands have only an "at" and are still present; they are accepted because the report has
  // a "break" (see the groupfooter case below).
  EXPECT_TRUE(r.band(BandKind::GroupHeader).present);
  EXPECT_TRUE(r.band(BandKind::GroupFooter).present);

  const auto& footer = r.band(BandKind::Footer);
  ASSERT_EQ(footer.controls.size(), 3u);
  // "count page" maps to CountReset::Page, and "flags pagenumber" on a string control sets
  // pageNumber.
  EXPECT_EQ(footer.controls[0].count, CountReset::Page);
  EXPECT_TRUE(footer.controls[1].pageNumber);
  EXPECT_EQ(footer.controls[2].type, ControlType::Line);
}

// The smallest report: a body, a font and a detail band.
constexpr std::string_view kHead = "module m\nreport R\n  at 0 0 100 100\n  font Arial 8\n";

TEST(ReportStructure, MistakesSayWhichLine) {
  struct Case {
    std::string text;
    std::string_view error;
  };
  const std::string detail = "  band detail\n    at 0 0 100 10\n";
  const Case cases[] = {
      {"report R\n", "line 1: the text must start with a module statement"},
      {"module m\nband detail\n", "line 2: \"band\" outside a report"},
      {std::string(kHead) + detail, "line 2: \"R\" has no end"},
      {std::string(kHead) + "end\n", "line 2: \"R\" has no detail band"},
      {"module m\nreport R\n  font Arial 8\n" + detail + "end\n",
       "line 2: \"R\" has no body: give it \"at\""},
      {"module m\nreport R\n  at 0 0 100 100\n" + detail + "end\n",
       "line 2: \"R\" has no font: give it \"font\" with a size"},
      {std::string(kHead) + "  band detail\nend\n",
       "line 2: \"R\" has a detail band without \"at\""},
      {std::string(kHead) + detail + "  band groupfooter\n    at 0 0 100 10\nend\n",
       "line 2: \"R\" has a groupfooter band but no \"break\""},
      {std::string(kHead) + "  band detail\n    at 0 5 100 10\n",
       "line 6: a detail band stands where the band before it ended: its y must be 0"},
      {std::string(kHead) + detail + "  band detail\n", "line 7: the detail band repeated"},
      {std::string(kHead) + "  band page\n",
       "line 5: \"band\" takes one of form, header, detail, groupheader, groupfooter, footer"},
      {std::string(kHead) + "  control string\n", "line 5: a control outside a band"},
      {std::string(kHead) + detail + "    control button ?OK\n",
       "line 7: \"control\" takes a type (string, text, line, box, image) and a use name"},
      {std::string(kHead) + detail + "    control string NAME\n",
       "line 7: the use name \"NAME\" must start with '?'"},
      {std::string(kHead) + detail + "    control string\n      picture x20\n",
       "line 8: \"x20\" is not a picture"},
      {std::string(kHead) + detail + "    control line\n      picture s20\n",
       "line 8: only a string or a text box has a picture"},
      {std::string(kHead) + detail + "    control string\n      align middle\n",
       "line 8: \"align\" takes one of left, center, right"},
      {std::string(kHead) + detail + "    control string\n      count always\n",
       "line 8: \"count\" takes one of never, page, group"},
      {std::string(kHead) + detail + "    control string\n      flags grow\n",
       "line 8: unknown control flag \"grow\""},
      {std::string(kHead) + detail + "    control text\n      flags pagenumber\n",
       "line 8: unknown control flag \"pagenumber\""},
      {std::string(kHead) + detail + "    flags grow\n", "line 7: unknown band flag \"grow\""},
      {std::string(kHead) + detail + "    control box\n      color 1000000H\n",
       "line 8: \"1000000H\" is not a colour"},
      {std::string(kHead) + detail + "    control string\n      at 1 2 3\n",
       "line 8: \"at\" takes four numbers: x y width height"},
      {std::string(kHead) + detail + "    control string\n      text a\n      text b\n",
       "line 9: \"text\" repeated"},
      {std::string(kHead) + detail + "    title \"x\"\n",
       "line 7: \"title\" is not a band attribute"},
      {std::string(kHead) + "  paper letter sideways\n",
       "line 5: \"paper\" takes letter, legal or a4, then optionally portrait or landscape"},
      {std::string(kHead) + "  title \"unclosed\n", "line 5: a quoted text has no closing quote"},
      {std::string(kHead) + detail + "end\nreport R\n", "line 8: the label \"R\" repeated"},
  };
  for (const Case& c : cases) {
    // out starts with one element so the last check can show that a failed parse neither clears
    // nor appends to it.
    std::vector<ReportStructure> out(1);
    std::string error;
    EXPECT_FALSE(rt::report::parseReports("", c.text, &out, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(out.size(), 1u) << "left alone on failure";
  }
}

TEST(ReportStructure, ModuleMustBeTheOneExpected) {
  std::string error;
  EXPECT_FALSE(rt::report::parseReports("other", "module m\n", nullptr, &error));
  EXPECT_EQ(error, "line 1: module \"m\" where \"other\" was expected");
}

// Each file under resources/reports/ must parse, declare the module its file name says, and be
// found through findReport: a report that fails here would be missing from the program.
TEST(LinkedReports, EveryModuleParsesAndIsFound) {
  int modules = 0;
  for (const rt::window::Resource& r : rt::window::resources()) {
    // Only resources under the "reports/" prefix (8 characters) are report texts.
    if (r.name.substr(0, 8) != "reports/") continue;
    ++modules;
    // Drops the 8-character prefix and the last 4 characters: for "reports/abc.txt" (15
    // characters) this is substr(8, 3), giving "abc".
    const std::string_view file = r.name.substr(8, r.name.size() - 8 - 4);  // no ".txt"
    // The module name is a fixed prefix, a "$" and the file name, and each file's own module
    // statement must match it or the parse fails.
    const std::string module = "crewledger$" + std::string(file);
    std::vector<ReportStructure> reports;
    std::string error;
    ASSERT_TRUE(rt::report::parseReports(module, r.data, &reports, &error))
        << r.name << ": " << error;
    for (const ReportStructure& s : reports) {
      // Every label that parses must also be found through findReport, so the reports the program
      // looks up match what the files hold.
      EXPECT_NE(rt::report::findReport(module, s.label), nullptr) << s.label;
    }
  }
  // Fails if no report resources are linked at all, which would otherwise let the loop pass by
  // doing nothing.
  EXPECT_GT(modules, 0);
  // An unknown label in a known module and a known label in an unknown module both give nullptr.
  EXPECT_EQ(rt::report::findReport("crewledger$crewledger004", "P99$REPORT"), nullptr);
  EXPECT_EQ(rt::report::findReport("crewledger$crewledger999", "P7$REPORT"), nullptr);
}

TEST(LinkedReports, CourseAndInstructorLists) {
  const ReportStructure* courses = rt::report::findReport("crewledger$crewledger004", "P7$REPORT");
  const ReportStructure* instructors =
      rt::report::findReport("crewledger$crewledger004", "P13$REPORT");
  ASSERT_NE(courses, nullptr);
  ASSERT_NE(instructors, nullptr);
  EXPECT_EQ(courses->title, "courses Report");
  EXPECT_EQ(instructors->title, "Employee Report");
  EXPECT_EQ(courses->body, (rt::report::Rect{250, 1240, 8000, 9260}));
  EXPECT_EQ(instructors->body, (rt::report::Rect{250, 1115, 8000, 9385}));
  EXPECT_EQ(courses->paperWidth, 8500);
  EXPECT_EQ(courses->orientation, rt::report::Orientation::Portrait);

  const auto& name = courses->band(BandKind::Detail).controls.at(0);
  EXPECT_EQ(name.use, "?COU1:COURSES");
  EXPECT_EQ(name.align, Align::Right);
  // The right edge of this right-aligned control is x + width, here 4052.
  EXPECT_EQ(name.at.x + name.at.width, 4052);
  // Only the course list counts its lines.
  const auto counts = [](const ReportStructure* r) {
    int n = 0;
    for (const auto& c : r->band(BandKind::Footer).controls) n += c.count == CountReset::Never;
    return n;
  };
  EXPECT_EQ(counts(courses), 1);
  EXPECT_EQ(counts(instructors), 0);
}

// Every linked report prints its page header, body and page footer on the paper as it stands:
// a footer placed for an upright page would fall off a landscape one.
TEST(LinkedReports, PageBandsLieOnThePaper) {
  for (const rt::window::Resource& r : rt::window::resources()) {
    if (r.name.substr(0, 8) != "reports/") continue;
    const std::string_view file = r.name.substr(8, r.name.size() - 8 - 4);
    std::vector<ReportStructure> reports;
    std::string error;
    ASSERT_TRUE(
        rt::report::parseReports("crewledger$" + std::string(file), r.data, &reports, &error));
    for (const ReportStructure& s : reports) {
      // A rectangle lies on the paper when it starts at or after 0 and its far edges do not pass
      // the paper's width and height; touching an edge is allowed, e.g. x 250 with width 8000 ends
      // at 8250, within 8500.
      const auto onPaper = [&s](const rt::report::Rect& at) {
        return at.x >= 0 && at.y >= 0 && at.x + at.width <= s.paperWidth &&
               at.y + at.height <= s.paperHeight;
      };
      EXPECT_TRUE(onPaper(s.body)) << r.name << " " << s.label << ": body";
      // Only the page header and page footer are checked here beside the body; other bands are not
      // tested against the paper.
      for (const BandKind kind : {BandKind::Header, BandKind::Footer}) {
        const auto& band = s.band(kind);
        // A band that is absent has no placement to check.
        if (band.present) {
          EXPECT_TRUE(onPaper(band.at)) << r.name << " " << s.label;
        }
      }
    }
  }
}

}  // namespace
