/*
 * Builds the display and update callbacks that tie a form control to one field or memo of a
 * record. The picture is parsed once, when the binding is made. Display turns the field into text:
 * text fields without trailing blanks, numbers and day numbers through the picture or as plain
 * whole numbers. Update parses typed text back and writes the field only when the parse succeeds.
 * Both callbacks hold the record by reference.
 */
#include "framework/form_field_binding.h"

#include <charconv>
#include <optional>
#include <string>

#include "runtime/picture.h"
#include "runtime/text.h"

namespace fw {

using rt::store::FieldType;
using rt::store::RecordBuffer;

namespace {

// A date field holds a day number, so dates and numeric fields share one int32 path for reading
// and writing.
std::int32_t numberOf(const RecordBuffer& record, int field) {
  return record.layout().field(field).type == FieldType::Date ? record.date(field)
                                                              : record.number(field);
}

void setNumberOf(RecordBuffer& record, int field, std::int32_t value) {
  if (record.layout().field(field).type == FieldType::Date)
    record.setDate(field, value);
  else
    record.setNumber(field, value);
}

// A whole number typed without a picture; blanks around it are allowed, blank is 0.
std::optional<std::int32_t> plainNumber(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  // All-blank input gives 0 rather than a refusal.
  if (typed.empty()) return 0;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
  // A partial parse is refused: for "12a" the parse stops at 'a', so end falls short of the text's
  // end. A number too large for int32 is refused as well.
  if (ec != std::errc() || end != typed.data() + typed.size()) return std::nullopt;
  return value;
}

}  // namespace

rt::window::Binding fieldBinding(RecordBuffer& record, int field, std::string_view picture) {
  const std::optional<rt::Picture> pic =
      picture.empty() ? std::nullopt : rt::Picture::parse(picture);
  const bool isText = record.layout().field(field).type == FieldType::String;
  rt::window::Binding binding;
  // The parsed picture is copied into each lambda, while the record is only referenced.
  binding.display = [&record, field, pic, isText]() -> std::string {
    if (isText) return std::string(rt::clip(record.text(field)));
    const std::int32_t value = numberOf(record, field);
    return pic ? rt::format(*pic, static_cast<double>(value)) : std::to_string(value);
  };
  binding.update = [&record, field, pic, isText](std::string_view typed) {
    if (isText) {
      // With a text picture the parsed text is stored; with no picture the typed text is stored as
      // it is.
      if (!pic || pic->kind == rt::PictureKind::Text) {
        std::string text;
        if (pic && !rt::parseInput(*pic, typed, &text, nullptr)) return false;
        record.setText(field, pic ? std::string_view(text) : typed);
        return true;
      }
      // A text field shown through a non-text picture stores the text the picture's parse yields.
      std::string shown;
      if (!rt::parseInput(*pic, typed, &shown, nullptr)) return false;
      record.setText(field, shown);
      return true;
    }
    std::int32_t value = 0;
    if (pic) {
      if (!rt::parseInput(*pic, typed, &value, nullptr)) return false;
    } else if (const auto plain = plainNumber(typed)) {
      value = *plain;
    } else {
      return false;
    }
    setNumberOf(record, field, value);
    return true;
  };
  return binding;
}

rt::window::Binding memoBinding(RecordBuffer& record, int memo) {
  rt::window::Binding binding;
  binding.display = [&record, memo] { return record.memo(memo); };
  binding.update = [&record, memo](std::string_view typed) {
    record.setMemo(memo, typed);
    return true;
  };
  return binding;
}

}  // namespace fw
