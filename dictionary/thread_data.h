// What each program thread owns: its copy of the nine files with their record buffers, their
// access and relation managers, and the request and response of its windows.
//
// The data is made on the thread's first use and destroyed at its end: file structures first
// (in the order Orders ... Action), the managers by DictionaryInit; at the end the managers go
// (DictionaryKill), then the error status, then the file structures (Action ... Orders).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dictionary/files.h"
#include "framework/file_manager.h"
#include "framework/relation_manager.h"
#include "runtime/store/datafile.h"
#include "runtime/store/record_scope.h"

namespace dict {

// A fixed-width text of one thread: blank at start, cut to its width on assignment (whole
// characters only), blank padded.
template <std::size_t Width>
class ThreadText {
 public:
  ThreadText() { value_.fill(' '); }
  std::string_view get() const { return {value_.data(), Width}; }
  void set(std::string_view value);

 private:
  std::array<char, Width> value_;
};

struct ThreadData {
  ThreadData();
  ~ThreadData();

  std::array<std::unique_ptr<rt::store::DataFile>, kFileCount> files;  // by FileId
  std::array<std::unique_ptr<fw::FileAccessManager>, kFileCount> access;
  std::array<std::unique_ptr<fw::FileRelationManager>, kFileCount> relations;
  // What a list asks of the form it calls, and how the last procedure on the thread ended:
  // the request and response numbers of framework/window_controller.h.
  std::uint8_t threadRequest = 0;
  std::uint8_t threadResponse = 0;
  std::int32_t threadVcrRequest = 0;
  // The member chosen in this thread's member hub, which the training form copies into its
  // record. Kept per thread so that a hub on another thread never hands over its member; the
  // name is as wide as ORD:NAME, so a long "Last, First" is kept whole.
  ThreadText<120> selectedName;   // GLO:SELECTEDNAME
  ThreadText<20> selectedNumber;  // GLO:SELECTEDNUMBER, the member number as digits
  ThreadText<6> selectedActive;   // GLO:SELECTEDACTIVE
  // The member the hub's one-member reports (a member's history, the certificate) print for:
  // the member of the hub's highlighted training row, else the member highlighted in its
  // member list; 0 when the hub shows no member. Set by the hub before it calls such a report.
  std::int32_t reportMember = 0;
  // The counters the thread's member hub shows under its training list, its own: a hub on
  // another thread never shows this one's. Hundredths for the DECIMAL(7,2) percentages.
  std::uint32_t studentsCompleted = 0;  // GLO:STUDENTSCOMPLETED
  std::int64_t percent = 0;             // GLO:PERCENT, rows on "Complete" of "Active Member"
  std::int64_t percent2 = 0;            // GLO:PERCENT2, rows on "Incomplete" of "Active Member"
  std::int64_t percent4 = 0;            // GLO:PERCENT4, the two added
  // Field and memo names of the nine buffers, then the thread's bound names.
  rt::store::RecordScope scope;
};

// The calling thread's data, made on first use.
ThreadData& threadData();
// Ends the calling thread's data: DictionaryKill, the error status, the file structures.
void endThreadData();

rt::store::DataFile& file(FileId id);
rt::store::RecordBuffer& record(FileId id);
// The thread's managers of a file; they exist between DictionaryInit and DictionaryKill.
fw::FileAccessManager& access(FileId id);
fw::FileRelationManager& relate(FileId id);
bool hasManagers();

void DictionaryInit();
void DictionaryCreate();
void DictionaryInitRelations();
void DictionaryKill();

// Installs the thread start and end hooks: DictionaryInit on every thread but thread 1 (which
// gets its managers from the main program), the end of the thread's data on every thread.
void installThreadHooks();

}  // namespace dict
