// The workbook written as .xlsx, read back with the system's unzip (not the library that wrote
// it) and checked in its XML parts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sheet_export/spreadsheet_app.h"
#include "sheet_export/xlsx_writer.h"

namespace {

using sheet::Cell;
using sheet::CellValue;
using sheet::XlsxResult;

Cell text(std::string t) {
  Cell c;
  c.value = {CellValue::Kind::Text, 0, std::move(t)};
  return c;
}
Cell number(double n) {
  Cell c;
  c.value = {CellValue::Kind::Number, n, {}};
  return c;
}

// A workbook of two sheets, "Members" (active, selection B2:C3) and "Totals", and a folder
// to write it into.
class XlsxWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/xlsx_writer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/book.xlsx";

    auto members = std::make_shared<sheet::Sheet>();
    members->name = "Members";
    members->selection = {2, 2, 3, 3};
    auto& cells = members->cells;
    cells[{1, 1}] = text("Müller & <Sons>");
    cells[{1, 2}] = number(42.5);
    cells[{1, 3}] = text("=SUM(B1)");
    cells[{1, 4}] = text("007");
    Cell date = number(46000);
    date.numberFormat = "dd/mm/yyyy";
    cells[{2, 1}] = date;
    Cell bold = text("Total");
    bold.font.bold = true;
    cells[{2, 2}] = bold;
    cells[{2, 3}] = Cell{};  // empty and plain: no cell in the file
    members->columnWidths[2] = 20;
    auto totals = std::make_shared<sheet::Sheet>();
    totals->name = "Totals";
    book_.sheets = {members, totals};
    book_.active = members;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // One part of the written file, as unzip gives it.
  std::string part(const std::string& name) {
    const std::string command = "unzip -p '" + path_ + "' '" + name + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(unzip not run)";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return pclose(pipe) == 0 ? out : "(unzip failed for " + name + ")";
  }
  // The <c .../> or <c ...>...</c> element of a cell, empty when the file has none.
  std::string cellXml(const std::string& sheetXml, const std::string& ref) {
    const auto at = sheetXml.find("<c r=\"" + ref + "\"");
    if (at == std::string::npos) return {};
    const auto selfClosed = sheetXml.find("/>", at), closed = sheetXml.find("</c>", at);
    const auto end = std::min(selfClosed + 2, closed + 4);
    return sheetXml.substr(at, end - at);
  }
  // The style index s="N" of a cell's element, -1 when it has none.
  static int styleOf(const std::string& cell) {
    const auto at = cell.find(" s=\"");
    return at == std::string::npos ? -1 : std::stoi(cell.substr(at + 4));
  }
  // The Nth <xf> of <cellXfs> in styles.xml.
  static std::string cellXf(const std::string& styles, int index) {
    auto at = styles.find("<cellXfs");
    for (int i = 0; i <= index && at != std::string::npos; ++i) at = styles.find("<xf ", at + 1);
    if (at == std::string::npos) return {};
    return styles.substr(at, styles.find('>', at) - at + 1);
  }

  std::string dir_, path_;
  sheet::Workbook book_;
};

TEST_F(XlsxWriter, SheetsKeepTheirNamesAndOrder) {
  ASSERT_EQ(sheet::writeXlsx(book_, path_), XlsxResult::kWritten);
  const std::string workbook = part("xl/workbook.xml");
  const auto members = workbook.find("<sheet name=\"Members\" sheetId=\"1\"");
  const auto totals = workbook.find("<sheet name=\"Totals\" sheetId=\"2\"");
  ASSERT_NE(members, std::string::npos) << workbook;
  ASSERT_NE(totals, std::string::npos) << workbook;
  EXPECT_LT(members, totals);
  EXPECT_NE(part("xl/worksheets/sheet2.xml").find("<worksheet"), std::string::npos);
}

TEST_F(XlsxWriter, CellsKeepTheirKindsAndTextsAreNeverFormulas) {
  ASSERT_EQ(sheet::writeXlsx(book_, path_), XlsxResult::kWritten);
  const std::string xml = part("xl/worksheets/sheet1.xml");
  struct Case {
    const char* ref;
    const char* type;   // the t attribute, "" for none (a number)
    const char* value;  // the <v> it holds
  };
  const Case cases[] = {
      {"A1", "s", "0"}, {"B1", "", "42.5"},  {"C1", "s", "1"},
      {"D1", "s", "2"}, {"A2", "", "46000"}, {"B2", "s", "3"},
  };
  for (const Case& c : cases) {
    const std::string cell = cellXml(xml, c.ref);
    ASSERT_FALSE(cell.empty()) << c.ref << "\n" << xml;
    const bool typed = cell.find(" t=\"") != std::string::npos;
    if (*c.type) {
      EXPECT_NE(cell.find(std::string(" t=\"") + c.type + "\""), std::string::npos) << cell;
    } else {
      EXPECT_TRUE(!typed || cell.find(" t=\"n\"") != std::string::npos) << cell;
    }
    EXPECT_NE(cell.find(std::string("<v>") + c.value + "</v>"), std::string::npos) << cell;
    EXPECT_EQ(cell.find("<f>"), std::string::npos) << cell;
  }
  EXPECT_EQ(cellXml(xml, "C2"), "") << xml;

  const std::string strings = part("xl/sharedStrings.xml");
  for (const char* t : {"<t>Müller &amp; &lt;Sons&gt;</t>", "<t>=SUM(B1)</t>", "<t>007</t>"})
    EXPECT_NE(strings.find(t), std::string::npos) << t << "\n" << strings;
}

TEST_F(XlsxWriter, NumberFormatBoldWidthAndSelectionReachTheFile) {
  ASSERT_EQ(sheet::writeXlsx(book_, path_), XlsxResult::kWritten);
  const std::string xml = part("xl/worksheets/sheet1.xml");
  const std::string styles = part("xl/styles.xml");

  const std::string dateXf = cellXf(styles, styleOf(cellXml(xml, "A2")));
  const auto fmt = styles.find("formatCode=\"dd/mm/yyyy\"");
  ASSERT_NE(fmt, std::string::npos) << styles;
  const auto idAt = styles.rfind("numFmtId=\"", fmt);
  const std::string id = styles.substr(idAt, styles.find('"', idAt + 10) - idAt + 1);
  EXPECT_NE(dateXf.find(id), std::string::npos) << dateXf << " " << id;

  const std::string boldXf = cellXf(styles, styleOf(cellXml(xml, "B2")));
  const auto fontAt = boldXf.find("fontId=\"");
  ASSERT_NE(fontAt, std::string::npos) << boldXf;
  const int font = std::stoi(boldXf.substr(fontAt + 8));
  auto at = styles.find("<fonts");
  for (int i = 0; i <= font; ++i) at = styles.find("<font>", at + 1);
  ASSERT_NE(at, std::string::npos) << styles;
  EXPECT_EQ(styles.substr(at, 9), "<font><b/") << styles.substr(at, 40);
  EXPECT_EQ(styleOf(cellXml(xml, "A1")), -1) << "a plain cell has no style";

  EXPECT_NE(xml.find("<col min=\"2\" max=\"2\" width=\"20."), std::string::npos) << xml;
  EXPECT_NE(xml.find("<selection activeCell=\"B2\" sqref=\"B2:C3\"/>"), std::string::npos) << xml;
}

TEST_F(XlsxWriter, AnExistingFileIsNeverWrittenOver) {
  { std::ofstream(path_) << "kept"; }
  EXPECT_EQ(sheet::writeXlsx(book_, path_), XlsxResult::kFileExists);
  std::ifstream in(path_);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no file left";

  EXPECT_EQ(sheet::writeXlsx(book_, dir_ + "/missing/book.xlsx"), XlsxResult::kCannotCreate);
}

TEST_F(XlsxWriter, ASnapshotKeepsTheActiveSheetAndOwnsItsCells) {
  sheet::Workbook copy;
  {
    sheet::SpreadsheetApp app;
    auto book = std::make_shared<sheet::Workbook>(book_);
    copy = app.snapshot(book);
  }
  ASSERT_EQ(copy.sheets.size(), 2u);
  EXPECT_EQ(copy.active, copy.sheets[0]);
  EXPECT_NE(copy.sheets[0], book_.sheets[0]);
  book_.sheets[0]->name = "Changed";
  ASSERT_EQ(sheet::writeXlsx(copy, path_), XlsxResult::kWritten);
  EXPECT_NE(part("xl/workbook.xml").find("<sheet name=\"Members\""), std::string::npos);
}

}  // namespace
