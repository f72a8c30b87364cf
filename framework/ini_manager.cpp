#include "framework/ini_manager.h"

#include <algorithm>

namespace fw {

void IniManager::init(const std::string& fileName) {
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::lock_guard<std::mutex> guard(lock_);
  fileName_ = std::move(name);
}

void IniManager::kill() {
  std::lock_guard<std::mutex> guard(lock_);
  fileName_.clear();
}

std::string IniManager::fileName() const {
  std::lock_guard<std::mutex> guard(lock_);
  return fileName_;
}

IniManager& iniManager() {
  static IniManager manager;
  return manager;
}

}  // namespace fw
