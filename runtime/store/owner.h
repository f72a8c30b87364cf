// Owners of what outlives a transaction: a record reserved for a form that has not saved it.
//
// A reservation names its owner by a number. The owner is this run of the program, and its
// liveness is decided by a lock it holds for its whole life on an owner file in the data
// folder (".crewledger-owner-" and the run's number in hex): the system frees the lock when
// the run ends in any way, on this computer or another sharing the folder, whatever path the
// program was started from and whether its program file was replaced meanwhile. A process id
// decides nothing: it is not unique across computers or process-id namespaces.
//
// An owner number is the run's number shifted left by 16 bits, plus a serial: 0 for the run
// itself, another value for one form of the run (newOwner()), so that what a form reserved can
// be told from what another form of the same run reserved. Run numbers are random and at least
// 2^16, so every owner number is at least 2^32; a smaller number is a process id written by an
// earlier version of the program.
//
// Contract: every function may be called from any thread; the run's owner files are guarded
// by one lock, held only inside these functions. The owner file is opened, locked and closed
// only here: it is never a data file, so its descriptors drop no lock of SQLite's.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/store/errors.h"

namespace rt::store {

using OwnerId = std::int64_t;

// This run's owner number for reservations in the folder of `path`, making and locking the
// run's owner file there on first use (and removing owner files of runs that have ended).
// kNoError, or the error and the reason why the owner file could not be made.
[[nodiscard]] ErrorCode runOwner(const std::string& path, OwnerId* owner, std::string* reason);

// A new owner number of this run for one form: the run's own with the next serial. Liveness is
// the run's.
[[nodiscard]] ErrorCode newOwner(const std::string& path, OwnerId* owner, std::string* reason);

// Whether the owner of a reservation in the folder of `path` has certainly ended: its owner
// file is gone or nobody holds its lock. An owner that may be alive (its lock is held, or the
// lock cannot be tried) is never judged gone. An owner file found unheld is removed.
bool ownerGone(const std::string& path, OwnerId owner);

// Whether `owner` is this run or one of its forms.
bool ownedByThisRun(OwnerId owner);

}  // namespace rt::store
