// The INI manager: window positions and other settings in one INI file, shared by all threads
// and by every copy of the program working in the same folder.
//
// Every call reads the file afresh under a lock on the file itself, shared to read and
// exclusive to read, change and write back, so that two programs saving at once never lose
// one of the saves, and the file may be deleted at any moment ("Reset Window"): the next store
// simply makes a new one. A save writes the whole file beside it and renames it into place, so
// a crash leaves the old file or the new one, never half of one.
//
// What a user wrote stays: comments, lines before the first section and lines the manager
// cannot read are written back as they were; only the keys it stores change. A file the user
// write-protected, or one this user may not write, is read but never written, replaced or
// deleted. A damaged or hand-edited file never stops the program: lines that are not sections
// or key=value pairs are passed over, and so are values that are not what a key needs.
//
// Any thread may call any member. Lock order: `lock_`, then the lock on the file.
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
  // the same file as with slashes. A save that a killed program left half done beside the
  // file is removed.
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
  // Sets a value (made with its section when missing); an unset value removes the key. False
  // when the file was left as it was (write-protected, unreadable, or the save failed).
  bool store(const std::string& section, const std::string& key,
             const std::optional<std::string>& value);

  // Window positions: store writes all six keys (unset ones removed), false as for `store`;
  // restore gives what the section holds, or nothing when the procedure has no section.
  bool storePlacement(const std::string& procedure, const WindowPlacement& placement);
  std::optional<WindowPlacement> restorePlacement(const std::string& procedure) const;

  // Deletes the file; a missing file is not an error. False when it could not be deleted or
  // is write-protected, which leaves it where it is.
  bool deleteFile();

 private:
  mutable std::mutex lock_;
  std::string fileName_;           // under lock_
  std::set<std::string> written_;  // under lock_: sections stored during this run
};

IniManager& iniManager();

}  // namespace fw
