/*
 * Locks each SharedText read and write, and builds the globals once, on the first call.
 */
#include "dictionary/globals.h"

#include "runtime/text.h"

namespace dict {

std::string SharedText::get() const {
  std::lock_guard<std::mutex> guard(lock_);
  return value_;
}

// Pads and cuts outside the lock, so the lock covers only the move.
void SharedText::set(std::string_view value) {
  std::string padded(width_, ' ');
  rt::assignField(padded.data(), width_, value);
  std::lock_guard<std::mutex> guard(lock_);
  value_ = std::move(padded);
}

Globals& globals() {
  static Globals g;
  return g;
}

}  // namespace dict
