// The typed window headers the build generates agree with the structures linked into the
// program: each window reference finds its structure, and each control constant names the
// control of that number.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "runtime/window/structure.h"
#include "windows/crewledger001.h"
#include "windows/crewledger002.h"
#include "windows/crewledger003.h"
#include "windows/crewledger004.h"
#include "windows/crewledger005.h"
#include "windows/crewledger006.h"

namespace {

namespace rw = rt::window;

struct Typed {
  rw::WindowRef window;
  std::span<const rw::ControlRef> controls;
};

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
    const rw::WindowStructure* s = rw::findStructure(t.window.module, t.window.label);
    ASSERT_NE(s, nullptr) << t.window.label;
    std::size_t named = 0;
    for (const rw::ControlDef& def : s->controls) named += def.use.empty() ? 0 : 1;
    EXPECT_EQ(t.controls.size(), named) << t.window.label;
    for (const rw::ControlRef& c : t.controls) {
      const rw::ControlDef* def = s->control(c.use);
      ASSERT_NE(def, nullptr) << t.window.label << " " << c.use;
      EXPECT_EQ(def->number, c.number) << t.window.label << " " << c.use;
    }
  }
}

}  // namespace
