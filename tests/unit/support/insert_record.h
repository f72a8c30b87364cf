// Writing a test's records as a form would: through the file's access manager, primed first.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "dictionary/thread_data.h"
#include "framework/file_manager.h"
#include "runtime/store/record.h"

namespace testsupport {

// A record of file `id`, filled by `fill` after priming, inserted and the file closed again;
// on a program thread (one with the dictionary's thread data).
inline void insertRecord(dict::FileId id,
                         const std::function<void(rt::store::RecordBuffer&)>& fill) {
  fw::FileAccessManager& a = dict::access(id);
  a.open();
  ASSERT_EQ(a.primeRecord(), fw::kDone);
  fill(a.buffer());
  ASSERT_EQ(a.insert(), fw::kDone);
  a.close();
}

}  // namespace testsupport
