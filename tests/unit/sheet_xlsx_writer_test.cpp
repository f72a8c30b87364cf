// The workbook written as .xlsx, read back with the system's unzip (not the library that wrote
// it) and checked in its XML parts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sheet_export/spreadsheet_app.h"
#include "sheet_export/xlsx_writer.h"

namespace {

using sheet::CellLook;
using sheet::CellValue;
using sheet::XlsxResult;

CellValue text(std::string t) { return {CellValue::Kind::Text, 0, std::move(t)}; }
CellValue number(double n) { return {CellValue::Kind::Number, n, {}}; }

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
    cells[{2, 1}] = number(46000);
    members->formats.push_back({{2, 1, 2, 1}, [](CellLook& c, std::int32_t, std::int32_t) {
                                  c.numberFormat = "dd/mm/yyyy";
                                }});
    cells[{2, 2}] = text("Total");
    members->formats.push_back(
        {{2, 2, 2, 2}, [](CellLook& c, std::int32_t, std::int32_t) { c.font.bold = true; }});
    cells[{2, 3}] = CellValue{};  // empty and plain: no cell in the file
    // An empty cell of a formatted block is in the file with its look; one whose format
    // leaves it looking new is not.
    members->formats.push_back(
        {{4, 2, 4, 2}, [](CellLook& c, std::int32_t, std::int32_t) { c.font.bold = true; }});
    members->formats.push_back(
        {{4, 3, 4, 3}, [](CellLook& c, std::int32_t, std::int32_t) { c.font.bold = false; }});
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
    const char* type;     // the t attribute, "" for none (a number)
    const char* content;  // the value it holds: a number's <v>, a text kept in the cell
  };
  const Case cases[] = {
      {"A1", "inlineStr", "<is><t>Müller &amp; &lt;Sons&gt;</t></is>"},
      {"B1", "", "<v>42.5</v>"},
      {"C1", "inlineStr", "<is><t>=SUM(B1)</t></is>"},
      {"D1", "inlineStr", "<is><t>007</t></is>"},
      {"A2", "", "<v>46000</v>"},
      {"B2", "inlineStr", "<is><t>Total</t></is>"},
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
    EXPECT_NE(cell.find(c.content), std::string::npos) << cell;
    EXPECT_EQ(cell.find("<f>"), std::string::npos) << cell;
  }
  EXPECT_EQ(cellXml(xml, "C2"), "") << xml;
  // An empty cell of a formatted block is there with its look, one that looks new is not.
  EXPECT_NE(styleOf(cellXml(xml, "B4")), -1) << xml;
  EXPECT_EQ(cellXml(xml, "C4"), "") << xml;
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
}

// Naming calls that a folder refuses, each with the system's answer for it.
int refuseInvalid(const char*, const char*) {
  errno = EINVAL;  // a rename flag the file system does not know (NFS, older kernels)
  return -1;
}
int refuseNotPermitted(const char*, const char*) {
  errno = EPERM;  // FAT and exFAT take no hard link
  return -1;
}
int refuseNotSupported(const char*, const char*) {
  errno = EOPNOTSUPP;  // many network and cloud mounts
  return -1;
}
int refuseCrossDevice(const char*, const char*) {
  errno = EXDEV;
  return -1;
}
int refuseReadOnly(const char*, const char*) {
  errno = EROFS;
  return -1;
}

// Puts naming calls in place for a scope, and the system's back after it.
struct NamingCallsInPlace {
  explicit NamingCallsInPlace(sheet::NamingCalls calls) { sheet::setNamingCalls(calls); }
  ~NamingCallsInPlace() { sheet::setNamingCalls(sheet::systemNamingCalls()); }
};

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every way a folder may take a new name ends in the saved file under its name, with nothing
// beside it, and never over a file of that name.
TEST_F(XlsxWriter, EachFolderGetsTheFileInAWayItTakes) {
  const auto rename = sheet::systemNamingCalls().renameNoReplace;
  const auto link = sheet::systemNamingCalls().link;
  const struct Case {
    const char* folder;
    sheet::NamingCalls calls;
  } cases[] = {
      {"a local disk", {rename, link}},
      {"no rename without replace (NFS)", {refuseInvalid, link}},
      {"no hard links (FAT, exFAT)", {refuseInvalid, refuseNotPermitted}},
      {"neither (a network mount)", {refuseNotSupported, refuseNotSupported}},
      {"links refused across devices", {refuseNotPermitted, refuseCrossDevice}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    NamingCallsInPlace inPlace(c.calls);
    std::filesystem::remove(path_);
    ASSERT_EQ(sheet::writeXlsx(book_, path_), XlsxResult::kWritten);
    EXPECT_NE(part("xl/workbook.xml").find("<sheet name=\"Members\""), std::string::npos);
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"book.xlsx"});
    // The name taken meanwhile: the file there stays as it is.
    std::filesystem::remove(path_);
    { std::ofstream(path_) << "kept"; }
    std::string reason;
    EXPECT_EQ(sheet::writeXlsx(book_, path_, &reason), XlsxResult::kFileExists) << reason;
    EXPECT_EQ(contentOf(path_), "kept");
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"book.xlsx"});
  }
}

// A failure says why, in the system's words, and leaves nothing behind.
TEST_F(XlsxWriter, AFailureTellsTheSystemsReason) {
  const struct Case {
    const char* name;
    std::string path;
    sheet::NamingCalls calls;
    XlsxResult result;
    std::string reason;
  } cases[] = {
      {"a folder that is gone", dir_ + "/missing/book.xlsx", sheet::systemNamingCalls(),
       XlsxResult::kCannotCreate, "No such file or directory"},
      {"a folder that went read-only",
       path_,
       {refuseReadOnly, refuseReadOnly},
       XlsxResult::kLinkFailed,
       "Read-only file system"},
      {"links refused for a reason of their own",
       path_,
       {refuseInvalid, refuseReadOnly},
       XlsxResult::kLinkFailed,
       "Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamingCallsInPlace inPlace(c.calls);
    std::string reason;
    EXPECT_EQ(sheet::writeXlsx(book_, c.path, &reason), c.result);
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
  }
}

// A saved file has the permissions the user gives every new file (the umask), as the file
// another program saves there would.
TEST_F(XlsxWriter, TheSavedFileHasTheUsersUsualPermissions) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(path_);
    const mode_t before = umask(mask);
    const XlsxResult result = sheet::writeXlsx(book_, path_);
    umask(before);
    ASSERT_EQ(result, XlsxResult::kWritten);
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  }
}

// The temporary file of a save whose program was killed goes with the next save into that
// folder; one whose owner may still be saving stays.
TEST_F(XlsxWriter, ASaveRemovesWhatAKilledSaveLeft) {
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string killed = "Training 2024-03-14 10.00.00.xlsx.saving-" + std::string(host) + "-" +
                             std::to_string(child) + "-3";
  const std::string running = "Courses 2024-03-14 10.00.00.xlsx.saving-" + std::string(host) + "-" +
                              std::to_string(getpid()) + "-9";
  const std::string otherHost =
      "Courses 2024-03-14 10.00.00.xlsx.saving-elsewhere-" + std::to_string(child) + "-1";
  const std::string usersOwn = "notes.saving-" + std::string(host) + "-" + std::to_string(child);
  for (const std::string& name : {killed, running, otherHost, usersOwn})
    std::ofstream(dir_ + "/" + name) << "part of a workbook";
  ASSERT_EQ(sheet::writeXlsx(book_, path_), XlsxResult::kWritten);
  std::vector<std::string> left = {"book.xlsx", running, otherHost, usersOwn};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(filesIn(dir_), left);
}

// Texts as the data files hold them, whatever wrote them: each ill-formed part and each
// non-character becomes U+FFFD, so that every reader opens the workbook; the rest stays.
TEST(WellFormedUtf8, IllFormedBytesAndNonCharactersAreReplaced) {
  const std::string r = "\xEF\xBF\xBD";
  const struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain text", "M\xC3\xBCller & <Sons> \xE2\x82\xAC \xF0\x9F\x9A\x92",
       "M\xC3\xBCller & <Sons> \xE2\x82\xAC \xF0\x9F\x9A\x92"},
      {"a Latin-1 byte",
       "Stra\xDF"
       "e",
       "Stra" + r + "e"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"a character cut short at the end", "ab\xE2\x82", "ab" + r},
      {"a character cut short by the next",
       "\xE2\x82"
       "A",
       r + "A"},
      {"an overlong form", "\xC0\xAF\xE0\x80\xAF", r + r + r + r + r},
      {"a surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80\xF5", r + r + r + r + r},
      {"U+FFFE and U+FFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBF", "x" + r + "y" + r},
      {"U+FDD0 and U+1FFFF", "\xEF\xB7\x90\xF0\x9F\xBF\xBF", r + r},
      {"U+FFFD itself", r, r},
      {"an empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sheet::wellFormedUtf8(c.in), c.out) << c.name;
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
