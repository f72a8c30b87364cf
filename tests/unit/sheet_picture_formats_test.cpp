/*
 * Checks how mapPicture turns a display picture into a column's spreadsheet format fields: the
 * format and data type codes plus the four P parameters. It returns -2 without a connected
 * application, -1 for an unknown picture and 0 otherwise. When the locale lookup fails, a date
 * picture still maps to a fixed day, month, year order and the error is reported in a message box.
 */
#include <string>

#include "sheet_fixture.h"

namespace {

TEST_F(SheetTest, DisplayPicturesGiveTheirColumnsCellsFormats) {
  sheet::SpreadsheetAutomation xl;
  sheet::ListColumnFormat f;
  // Called before connect, so there is no application yet.
  EXPECT_EQ(xl.mapPicture("@N-10.2", f), -2);  // no application
  connect(xl);
  struct Case {
    const char* picture;
    int result;
    std::int32_t format, type;
    const char *p1, *p2, *p3, *p4;
  };
  const Case cases[] = {
      {"@N-10.2", 0, 2, 10, "2", "1", "", "0"},
      {"n6", 0, 2, 6, "0", "1", "", "0"},
      {"n07", 0, 2, 6, "0", "0", "", "0"},
      {"@n9.2B", 0, 2, 10, "2", "1", "", "1"},
      {"@N$10.2", 0, 3, 10, "2", "1", "$", "keep"},
      {"@N10.2~kr~", 0, 3, 10, "2", "1", "KR", "keep"},
      {"@D6", 0, 5, 4, "dd", "mm", "yyyy", "keep"},
      {"@d3b", 0, 5, 4, "mmm", "dd", "yyyy", "keep"},
      {"@D13", 0, 5, 4, "mm", "yy", "", "keep"},
      {"@D17", 0, 5, 4, "dd", "mm", "yy", "keep"},  // the locale's order: day first
      {"@D18", 0, 5, 4, "dd", "mmmm", "yy", "keep"},
      {"@T1", 0, 6, 5, "h", "mm", "", "keep"},
      {"@T4", 0, 6, 5, "h", "mm", "ss", "keep"},
      {"@S20", 0, 1, 18, "0", "", "", "keep"},
      {"  s60", 0, 1, 18, "0", "", "", "keep"},
      {"", 0, 1, 18, "0", "", "", "keep"},
      {"@Q9", -1, 0, 0, "", "", "", "keep"},
  };
  for (const Case& c : cases) {
    sheet::ListColumnFormat out;
    // P4 is seeded so the cases expecting "keep" prove that those pictures never write P4.
    out.P4 = "keep";
    EXPECT_EQ(xl.mapPicture(c.picture, out), c.result) << c.picture;
    EXPECT_EQ(out.XLSFORMAT, c.format) << c.picture;
    EXPECT_EQ(out.DATATYPE, c.type) << c.picture;
    EXPECT_EQ(out.P1, c.p1) << c.picture;
    EXPECT_EQ(out.P2, c.p2) << c.picture;
    EXPECT_EQ(out.P3, c.p3) << c.picture;
    EXPECT_EQ(out.P4, c.p4) << c.picture;
  }
  // The next GetLocaleInfoA call fails; @D18 still returns 0, but its parts come out as dd, mmmm,
  // yyyy rather than the table's yy year, and the failure is shown in a box.
  xl.application()->failOnce("GetLocaleInfoA", sheet::kErrInvalidArg);
  EXPECT_EQ(xl.mapPicture("@D18", f), 0);
  EXPECT_EQ(f.P1 + f.P2 + f.P3, "ddmmmmyyyy");
  EXPECT_EQ(boxes(), Boxes{"ERROR: Error: The parameter is incorrect."});
}

}  // namespace
