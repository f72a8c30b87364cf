// The history records of the forms: for each form and program thread, a copy of the form's
// record as it was at the form's last OK on that thread, which the history key recalls field
// by field.
//
// A history record is made blank the first time its form runs on a thread and is kept across
// runs of the form on that thread; it goes with the thread. Only the calling thread ever
// reaches its own records, so they need no lock.
#pragma once

#include <string_view>

#include "runtime/store/record.h"

namespace fw {

// The calling thread's history record of `procedure`, made blank on first use. The layout
// must be that of the form's file (the same every time for one procedure).
rt::store::RecordBuffer& formHistory(std::string_view procedure,
                                     const rt::store::FileLayout& layout);

}  // namespace fw
