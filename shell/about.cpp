#include "dictionary/thread_data.h"
#include "shell/procedures.h"

namespace shell {

namespace {

// The control that closes an About window.
constexpr int kCloseButton = 2;

struct AboutWindow {
  const char* procedure;
  const char* module;
  const char* label;
};

// The two About windows differ only in their structure, which carries the colours.
constexpr AboutWindow kDark{"about", "crewledger$crewledger004", "P28$QUICKWINDOW"};
constexpr AboutWindow kLight{"about2", "crewledger$crewledger006", "P17$QUICKWINDOW"};

void runAbout(const AboutWindow& which) {
  fw::WindowController window(which.procedure, which.module, which.label, threadSlots());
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
