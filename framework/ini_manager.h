// The INI manager: window positions and other settings in one INI file, shared by all threads.
//
// Every call reads the file afresh and writes it back whole under the manager's lock, so the
// file may be deleted at any moment ("Reset Window") and the next store simply makes a new
// one. A damaged or hand-edited file never stops the program: lines that are not sections or
// key=value pairs are ignored, and so are values that are not what a key needs.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace fw {

// Where a window stands, as the INI file keeps it under the procedure's name.
struct WindowPlacement {
  bool maximized = false;
  bool minimized = false;
  std::optional<int> x, y, width, height;  // dialog units; unset keys are removed
};

class IniManager {
 public:
  // Binds the manager to its file. A name written with backslashes (".\crewledger.INI") means
  // the same file as with slashes.
  void init(const std::string& fileName);
  // The step after the frame has closed; nothing needs writing.
  void update() {}
  // Writes the manager's bookkeeping (the sections it wrote, under "__Dont_Touch_Me__") and
  // lets go of the file.
  void kill();
  std::string fileName() const;

  // A value; `fallback` when the section or key is missing. Names ignore case.
  std::string fetch(const std::string& section, const std::string& key,
                    const std::string& fallback = {}) const;
  bool hasSection(const std::string& section) const;
  // Sets a value (made with its section when missing); an unset value removes the key.
  void store(const std::string& section, const std::string& key,
             const std::optional<std::string>& value);

  // Window positions: store writes all six keys (unset ones removed); restore gives what the
  // section holds, or nothing when the procedure has no section.
  void storePlacement(const std::string& procedure, const WindowPlacement& placement);
  std::optional<WindowPlacement> restorePlacement(const std::string& procedure) const;

  // Deletes the file; a missing file is not an error. False when it could not be deleted.
  bool deleteFile();

 private:
  mutable std::mutex lock_;
  std::string fileName_;
  std::set<std::string> written_;  // sections stored during this run
};

IniManager& iniManager();

}  // namespace fw
