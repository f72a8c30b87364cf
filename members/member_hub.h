// The member hub: the window the training coordinator works in. The member list on the left and
// the training-record list on the right, each under a tab sheet whose tab chooses its order,
// filter and search; on its two "Current Member (Left)" tabs the training list shows only the
// records of the member highlighted on the left. Its buttons add, change and delete members and
// training records through their forms, print the member and training reports and open the
// readiness statistics; it keeps the counts under both lists.
//
// The dark hub `BrowsesStudents` and the light hub `BrowsesStudents2` are one hub over a table
// of their differences. A hub runs on a thread of its own; its forms and reports run on that
// thread, with its record buffers and its member selection (dict::ThreadData).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/window/window.h"

namespace members {

using Procedure = void (*)();

struct HubScheme {
  std::string_view procedure;  // "BrowsesStudents": its INI section and its name on the list
  std::string_view module;
  std::string_view label;
  Procedure memberForm = nullptr;    // called for the member list's Insert, Change and Delete
  Procedure trainingForm = nullptr;  // called for the training list's
  // The training list's "Active" column: the member's current flag (through the join) or the
  // flag the training record keeps.
  bool activeFromMember = true;
  // "Stats.": the statistics run on the hub's thread (the hub waits until they close), or on a
  // thread of their own beside the hub.
  std::string_view statistics;
  bool statisticsOnOwnThread = false;
};

// Stack of the thread "Stats." starts the light statistics on.
inline constexpr std::size_t kStatisticsStack = 25000;

// The names the hubs call procedures by (their reports and statistics), which
// registerProcedures() registers.
std::vector<std::string_view> hubProcedureNames();

// Runs the hub of `scheme` on the calling thread until it closes.
void runMemberHub(const HubScheme& scheme);

// The two schemes' hubs.
const HubScheme& darkHub();
const HubScheme& lightHub();

// A hub run by hand on a thread that is no program thread (the benchmark's): made open with its
// lists filled, fed input through its window, closed when destroyed. Used on one thread.
class DrivenHub {
 public:
  explicit DrivenHub(const HubScheme& scheme);
  ~DrivenHub();
  DrivenHub(const DrivenHub&) = delete;
  DrivenHub& operator=(const DrivenHub&) = delete;

  rt::window::Window& window();
  // Takes every event queued for the window, as its event loop would.
  void pump();
  std::size_t memberRows() const;
  std::size_t trainingRows() const;

 private:
  struct Hub;
  std::unique_ptr<Hub> hub_;
};

}  // namespace members
