// What an exercise form writes besides the exercise: the participations and action items that
// name it.
//
// Participations added while the form is open are the form's own until the exercise is saved:
// they are marked with the form's owner number in the participation file (runtime/store/
// owner.h), so that the form's participant list shows them and no other list does. Saving the
// exercise gives them its name and makes them saved ones; cancelling the form deletes them; a
// program that ends without either leaves them to be removed when the file is next opened for
// writing. A rename carries the new name to the saved participations and action items of the
// old one, so that nothing is left under a name no exercise has.
//
// Used on the form's thread only, with that thread's files.
#pragma once

#include <string>
#include <vector>

#include "framework/file_manager.h"
#include "runtime/store/owner.h"

namespace exercises {

class ExerciseLinks {
 public:
  ExerciseLinks() = default;
  ~ExerciseLinks() { end(); }
  ExerciseLinks(const ExerciseLinks&) = delete;
  ExerciseLinks& operator=(const ExerciseLinks&) = delete;

  // Participations added on this thread from now on are the form's own.
  void start();
  // Participations added from now on are saved at once again.
  void end();

  // The form's own participations take the name as typed, so that the participant list,
  // limited to the form's name, keeps showing them.
  void carryTypedName(const std::string& name);

  // Inside the exercise's write: the form's own participations take `name` and become saved
  // ones, and when the exercise was called `oldName` until now, the saved participations and
  // action items of that name take the new one. Each file is written in a transaction of its
  // own, which commit() ends after the exercise's commit and rollback() drops. Anything but
  // kDone has shown its message and rolled back.
  [[nodiscard]] fw::Result write(const std::string& oldName, const std::string& name);
  // After the exercise's commit; a failure shows "Record was not updated".
  void commit();
  void rollback();

  // Whether participations added in the form wait for the exercise's save.
  bool holdsParticipations() const;

  // The form was cancelled: its own participations go.
  void discard();

 private:
  // Gives every record at `positions` of `file` the name, in the file's open transaction.
  [[nodiscard]] fw::Result rename(fw::FileAccessManager& file,
                                  const std::vector<rt::store::Position>& positions, int field,
                                  const std::string& name);
  // Begins the file's transaction unless this write has begun it already.
  [[nodiscard]] fw::Result begin(fw::FileAccessManager& file);

  rt::store::OwnerId owner_ = 0;
  std::vector<rt::store::DataFile*> begun_;  // files whose transaction write() began
};

}  // namespace exercises
