// The process-wide word matcher and its two options. The main program sets them at start-up.
#pragma once

#include <atomic>

namespace fw {

class FuzzyMatcher {
 public:
  enum Option { kIgnoreCase = 1, kWordOnly = 2 };

  void reset() {
    ignoreCase_ = false;
    wordOnly_ = false;
  }
  void setOption(Option option, bool on) { (option == kIgnoreCase ? ignoreCase_ : wordOnly_) = on; }
  bool option(Option option) const {
    return option == kIgnoreCase ? ignoreCase_.load() : wordOnly_.load();
  }
  void kill() {}

 private:
  std::atomic<bool> ignoreCase_{false};
  std::atomic<bool> wordOnly_{false};
};

inline FuzzyMatcher& wordMatcher() {
  static FuzzyMatcher matcher;
  return matcher;
}

}  // namespace fw
