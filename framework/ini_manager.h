// The INI manager: window positions and other settings in one INI file, shared by all threads.
#pragma once

#include <mutex>
#include <string>

namespace fw {

class IniManager {
 public:
  // Binds the manager to its file. A name written with backslashes (".\crewledger.INI") means
  // the same file as with slashes. Nothing is read or written yet.
  void init(const std::string& fileName);
  // The step after the frame has closed; nothing needs writing.
  void update() {}
  void kill();
  std::string fileName() const;

 private:
  mutable std::mutex lock_;
  std::string fileName_;
};

IniManager& iniManager();

}  // namespace fw
