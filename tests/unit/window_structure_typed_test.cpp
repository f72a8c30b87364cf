// The typed window and report headers the build generates agree with the structures linked
// into the program: each window reference finds its structure, and each control constant names
// the control of that number; each report reference finds its report, and each name constant
// names its controls or its group break.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "reports/crewledger002.h"
#include "reports/crewledger003.h"
#include "reports/crewledger004.h"
#include "runtime/report/structure.h"
#include "runtime/window/structure.h"
#include "windows/crewledger001.h"
#include "windows/crewledger002.h"
#include "windows/crewledger003.h"
#include "windows/crewledger004.h"
#include "windows/crewledger005.h"
#include "windows/crewledger006.h"

namespace {

namespace rw = rt::window;

// Pairs a generated window's reference with the span of its control constants, so windows of
// different generated types can sit in one array and be checked by one loop.
struct Typed {
  rw::WindowRef window;
  std::span<const rw::ControlRef> controls;
};

// Reads the static `window` and `kControls` members of a generated window type, so a header that
// lacks either stops the test from compiling rather than failing at run time.
template <typename W>
constexpr Typed typed() {
  return {W::window, W::kControls};
}

TEST(TypedWindows, EveryConstantNamesItsControl) {
  namespace m1 = windows::crewledger001;
  namespace m5 = windows::crewledger005;
  namespace m6 = windows::crewledger006;
  const Typed windows[] = {
      typed<m1::P17_APPFRAME>(),    typed<m1::P9_QUICKWINDOW>(),  typed<m1::P54_QUICKWINDOW>(),
      typed<m1::P42_QUICKWINDOW>(), typed<m5::P27_QUICKWINDOW>(), typed<m5::P35_QUICKWINDOW>(),
      typed<m6::P1_QUICKWINDOW>(),
  };
  for (const Typed& t : windows) {
    // ASSERT ends the whole test on the first window with no linked structure, because every check
    // after it would dereference the null result.
    const rw::WindowStructure* s = rw::findStructure(t.window.module, t.window.label);
    ASSERT_NE(s, nullptr) << t.window.label;
    std::size_t named = 0;
    // Only controls with a non-empty use name get a constant, so this count must equal the number
    // of constants; a header with a constant missing or extra fails here even when every constant
    // it has matches.
    for (const rw::ControlDef& def : s->controls) named += def.use.empty() ? 0 : 1;
    EXPECT_EQ(t.controls.size(), named) << t.window.label;
    for (const rw::ControlRef& c : t.controls) {
      // The lookup is by use name and the number is compared apart from it, so a constant whose
      // name is right but whose number belongs to another control still fails.
      const rw::ControlDef* def = s->control(c.use);
      ASSERT_NE(def, nullptr) << t.window.label << " " << c.use;
      EXPECT_EQ(def->number, c.number) << t.window.label << " " << c.use;
    }
  }
}

namespace rr = rt::report;

// The report counterpart of `Typed`: the report's reference and the name constants taken from its
// `kControls`.
struct TypedReport {
  rr::ReportRef report;
  std::span<const rr::NameRef> names;
};

template <typename R>
constexpr TypedReport typedReport() {
  return {R::report, R::kControls};
}

// Every name a report binds or sets: its controls' use names and its break, once each.
std::vector<std::string> namesOf(const rr::ReportStructure& s) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& use) {
    // Unnamed controls bind nothing, and an empty break means the report has none, so neither
    // yields a name.
    if (use.empty()) return;
    // A linear scan keeps each name once, in the order first seen; a use repeated across bands, or
    // a break that is also a control's use, is counted a single time.
    for (const std::string& n : names)
      if (n == use) return;
    names.push_back(use);
  };
  for (const rr::Band& band : s.bands)
    for (const rr::ReportControl& c : band.controls) add(c.use);
  add(s.breakOn);
  return names;
}

TEST(TypedReports, EveryConstantNamesItsReportsControlsOrBreak) {
  namespace m2 = reports::crewledger002;
  namespace m3 = reports::crewledger003;
  namespace m4 = reports::crewledger004;
  const TypedReport typed[] = {
      typedReport<m2::P51_REPORT>(),  typedReport<m2::P44_REPORT>(), typedReport<m2::P58_EPORT>(),
      typedReport<m2::P38_EPORT>(),   typedReport<m2::P70_REPORT>(), typedReport<m2::P64_REPORT>(),
      typedReport<m3::P17_REPORT>(),  typedReport<m3::P44_REPORT>(), typedReport<m3::P50_REPORT>(),
      typedReport<m3::P56_RREPORT>(), typedReport<m3::P62_REPORT>(), typedReport<m3::P68_REPORT>(),
      typedReport<m4::P7_REPORT>(),   typedReport<m4::P13_REPORT>(), typedReport<m4::P1_REPORT>(),
  };
  for (const TypedReport& t : typed) {
    const rr::ReportStructure* s = rr::findReport(t.report.module, t.report.label);
    ASSERT_NE(s, nullptr) << t.report.label;
    const std::vector<std::string> names = namesOf(*s);
    // The size check catches constants the header lacks or has too many of, and the loop below
    // catches constants naming nothing in the report.
    EXPECT_EQ(t.names.size(), names.size()) << t.report.label;
    for (const rr::NameRef& n : t.names)
      EXPECT_NE(std::find(names.begin(), names.end(), n.use), names.end())
          << t.report.label << " " << n.use;
  }
  // The table above is every report the program links.
  std::size_t linked = 0;
  // Resources whose name is shorter than eight characters give back their whole name from
  // `substr`, which cannot equal the prefix, so they are skipped without an exception.
  for (const rw::Resource& r : rw::resources()) {
    if (r.name.substr(0, 8) != "reports/") continue;
    std::vector<rr::ReportStructure> reports;
    // One resource may hold several reports, so structures are counted rather than resources; a
    // resource that fails to parse ends the test.
    ASSERT_TRUE(rr::parseReports({}, r.data, &reports, nullptr)) << r.name;
    linked += reports.size();
  }
  // Adding a report to the program without a row in the table above makes this count differ and
  // fails the test.
  EXPECT_EQ(std::size(typed), linked);
}

}  // namespace
