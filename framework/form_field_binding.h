// Bindings of a form's controls to its record: what an entry shows of a field, through the
// control's display picture, and how a typed text goes back into the field.
#pragma once

#include <string_view>

#include "runtime/store/record.h"
#include "runtime/window/window.h"

namespace fw {

// A field (number from 1) of `record`, shown and read through `picture` (none: texts as they
// are, numbers and day numbers as whole numbers). Text is shown without its trailing blanks.
// A typed text the picture refuses leaves the field alone and is refused. The record must
// outlive the binding.
rt::window::Binding fieldBinding(rt::store::RecordBuffer& record, int field,
                                 std::string_view picture);

// A memo (index from 0) of `record`, shown and taken as it is (cut to the memo's size).
rt::window::Binding memoBinding(rt::store::RecordBuffer& record, int memo);

}  // namespace fw
