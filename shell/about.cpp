#include "dictionary/thread_data.h"
#include "shell/procedures.h"
#include "windows/crewledger004.h"
#include "windows/crewledger006.h"

namespace shell {

namespace {

using Dark = windows::crewledger004::P28_QUICKWINDOW;
using Light = windows::crewledger006::P17_QUICKWINDOW;

// The control that closes an About window, the same in both.
constexpr int kCloseButton = Dark::CANCEL.number;
static_assert(Light::CANCEL.number == kCloseButton);

struct AboutWindow {
  const char* procedure;
  rt::window::WindowRef structure;
};

// The two About windows differ only in their structure, which carries the colours.
constexpr AboutWindow kDark{"about", Dark::window};
constexpr AboutWindow kLight{"about2", Light::window};

void runAbout(const AboutWindow& which) {
  fw::WindowController window(which.procedure, which.structure.module, which.structure.label,
                              threadSlots());
  window.buttons.emplace_back(kCloseButton, fw::kRequestCancelled);
  window.run();
}

}  // namespace

fw::ThreadSlots threadSlots() {
  dict::ThreadData& t = dict::threadData();
  return {&t.threadRequest, &t.threadResponse, &t.threadVcrRequest};
}

void about() { runAbout(kDark); }
void about2() { runAbout(kLight); }

}  // namespace shell
