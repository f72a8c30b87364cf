/*
 * Resolves names in expressions against record buffers, trying them in the order they were added
 * and falling back to the calling thread's binding table. The operands keep a reference to the
 * buffer, not a copy, so each read() sees what the buffer holds when the expression is evaluated;
 * the buffers must outlive any operand found here.
 */
#include "runtime/store/record_scope.h"

#include "runtime/expr/bindings.h"

namespace rt::store {

namespace {

class FieldOperand : public expr::Operand {
 public:
  FieldOperand(const RecordBuffer& rec, int field) : rec_(rec), field_(field) {}
  expr::Value read() const override { return fieldValue(rec_, field_); }
  // Hands back the buffer and field number that the value comes from; MemoOperand does not
  // override this.
  bool source(const void** record, int* field) const override {
    *record = &rec_;
    *field = field_;
    return true;
  }

 private:
  const RecordBuffer& rec_;
  int field_;
};

class MemoOperand : public expr::Operand {
 public:
  MemoOperand(const RecordBuffer& rec, int memo) : rec_(rec), memo_(memo) {}
  expr::Value read() const override { return expr::Value::ofText(rec_.memo(memo_)); }

 private:
  const RecordBuffer& rec_;
  int memo_;
};

}  // namespace

expr::Value fieldValue(const RecordBuffer& rec, int field) {
  switch (rec.layout().field(field).type) {
    case FieldType::String:
      return expr::Value::ofText(std::string(rec.text(field)));
    case FieldType::Date:
      return expr::Value::ofDate(rec.date(field));
    case FieldType::Long:
    case FieldType::Byte:
      // Long and Byte leave the switch and are read as a number below.
      break;
  }
  return expr::Value::ofNumber(rec.number(field));
}

std::unique_ptr<expr::Operand> RecordScope::find(std::string_view name) const {
  for (const RecordBuffer* rec : records_) {
    // Only a name containing a colon is looked up as a field; any other name goes straight to the
    // memo lookup.
    if (const int f =
            name.find(':') != std::string_view::npos ? rec->layout().fieldNumber(name) : 0;
        f > 0)
      return std::make_unique<FieldOperand>(*rec, f);
    if (const int m = rec->layout().memoIndex(name); m >= 0)
      return std::make_unique<MemoOperand>(*rec, m);
  }
  // Reached only when no buffer has a matching field or memo; the first buffer with a match wins.
  return expr::BindingScope().find(name);
}

}  // namespace rt::store
