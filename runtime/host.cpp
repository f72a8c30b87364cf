#include "runtime/host.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace rt {
namespace {

const char* buttonName(unsigned button) {
  switch (button) {
    case kButtonOk:
      return "Ok";
    case kButtonYes:
      return "Yes";
    case kButtonNo:
      return "No";
    case kButtonAbort:
      return "Abort";
    case kButtonRetry:
      return "Retry";
    case kButtonIgnore:
      return "Ignore";
    case kButtonCancel:
      return "Cancel";
    default:
      return "None";
  }
}

// The host of a process that set none (a tool, a test that does not care): nobody can
// answer, so every box gets its default button, and what it said goes to stderr so that it
// is not lost.
class FallbackHost final : public Host {
 public:
  Button showMessage(const MessageBox& box) override {
    std::string out = "[" + box.title + "] ";
    for (char c : box.text) out += c == '\n' ? std::string(" | ") : std::string(1, c);
    out += " {";
    const char* separator = "";
    for (unsigned bit = 1; bit <= kButtonCancel; bit <<= 1) {
      if ((box.buttons & bit) == 0) continue;
      out += separator;
      out += buttonName(bit);
      separator = " ";
    }
    out += "} -> ";
    out += buttonName(box.defaultButton);
    out += '\n';
    // One write, so that boxes of several threads do not interleave; a failed write to
    // stderr cannot be reported anywhere.
    (void)std::fputs(out.c_str(), stderr);
    return box.defaultButton;
  }
};

std::atomic<Host*> installed{nullptr};

}  // namespace

void setHost(Host* host) { installed.store(host); }

Host& host() {
  if (Host* set = installed.load()) return *set;
  // Never destroyed: a program thread may still show a box while the process exits.
  static FallbackHost* const fallback = new FallbackHost;
  return *fallback;
}

}  // namespace rt
