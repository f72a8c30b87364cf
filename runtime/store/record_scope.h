// Names for expressions: the fields and memos of a set of record buffers, then the calling
// thread's bound names.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "runtime/expr/expression.h"
#include "runtime/store/record.h"

namespace rt::store {

class RecordScope : public expr::Scope {
 public:
  RecordScope() = default;
  explicit RecordScope(std::vector<const RecordBuffer*> records) : records_(std::move(records)) {}
  void add(const RecordBuffer& rec) { records_.push_back(&rec); }

  // "ORD:followup" reads the field from the buffer of the file whose prefix is ORD, at the
  // moment of evaluation; a memo by its bound name; anything else through the thread's
  // binding table.
  std::unique_ptr<expr::Operand> find(std::string_view name) const override;

 private:
  std::vector<const RecordBuffer*> records_;
};

// The value of one field of a buffer, as expressions see it.
expr::Value fieldValue(const RecordBuffer& rec, int field);

}  // namespace rt::store
