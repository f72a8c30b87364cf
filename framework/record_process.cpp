#include "framework/record_process.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/store/record_scope.h"
#include "runtime/text.h"

namespace fw {

namespace {

using rt::expr::Value;

constexpr int kSteps = 100;

// The scale of text steps: blanks and punctuation before the digits lowest, then the digits,
// then the letters; whatever sorts after 'Z' highest. Rises with the byte order of upper case.
constexpr std::uint64_t kScaleBase = 37;

// Lower-case ASCII letters stand as their upper case.
constexpr std::uint8_t scaleDigitOf(unsigned char c) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c < '0') return 0;
  if (c <= '9') return static_cast<std::uint8_t>(1 + (c - '0'));
  if (c < 'A') return 10;
  if (c <= 'Z') return static_cast<std::uint8_t>(11 + (c - 'A'));
  return 36;
}

// Every byte's digit at once: a run places every record it reads.
constexpr auto kScaleDigits = [] {
  std::array<std::uint8_t, 256> digits{};
  for (int c = 0; c < 256; ++c) digits[c] = scaleDigitOf(static_cast<unsigned char>(c));
  return digits;
}();

std::int64_t numberOf(const Value& v) { return v.kind == Value::Kind::Text ? 0 : v.number; }

std::string upperText(const Value& v) {
  return rt::upper(v.kind == Value::Kind::Text ? v.text : std::to_string(v.number));
}

// The first `bytes` bytes of a value's upper case, or all of it when shorter. Upper case goes
// code point by code point, so that of a start cut between whole code points is the start of
// that of the whole value; a start may shrink in upper case, so it grows until it gives enough.
// This spares upper-casing a whole padded field for every record of a run.
std::string upperStart(const Value& v, std::size_t bytes) {
  if (v.kind != Value::Kind::Text) return upperText(v);
  const std::string_view text = v.text;
  for (std::size_t n = bytes;; n *= 2) {
    if (n >= text.size()) return rt::upper(text);
    std::size_t cut = n;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    std::string up = rt::upper(text.substr(0, cut));
    if (up.size() >= bytes) return up;
  }
}

}  // namespace

void StepNumeric::setLimits(const Value& first, const Value& last) {
  first_ = numberOf(first);
  last_ = numberOf(last);
}

int StepNumeric::percentOf(const Value& value) const {
  if (first_ == last_) return kSteps / 2;
  return static_cast<int>((numberOf(value) - first_) * kSteps / (last_ - first_));
}

void StepString::setLimits(const Value& first, const Value& last) {
  reached_ = 0;
  const std::string low = upperText(first);
  const std::string high = upperText(last);
  common_ = 0;
  while (common_ < low.size() && common_ < high.size() && low[common_] == high[common_]) ++common_;
  bounds_.clear();
  const std::uint64_t from = placeOf(low);
  const std::uint64_t to = placeOf(high);
  // Equal values, or values that differ only past the scale's depth: nothing to measure by.
  if (to <= from) return;
  for (int i = 1; i <= kSteps; ++i) bounds_.push_back(from + (to - from) * i / kSteps);
  boundDigits_.resize(bounds_.size());
  for (std::size_t n = 0; n < bounds_.size(); ++n) {
    std::uint64_t place = bounds_[n];
    for (std::size_t i = kScaleDepth; i-- > 0; place /= kScaleBase)
      boundDigits_[n][i] = static_cast<std::uint8_t>(place % kScaleBase);
  }
}

bool StepString::stillReached(std::string_view text) const {
  // The boundaries on either side of the last value's place, digit by digit: the first digit
  // that differs from a boundary's decides on which side of it the text lies, and most texts
  // are decided within a character or two.
  const std::uint8_t* low = reached_ > 0 ? boundDigits_[reached_ - 1].data() : nullptr;
  const std::uint8_t* high = reached_ < bounds_.size() ? boundDigits_[reached_].data() : nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // A start of anything but ASCII is placed in upper case, which may move what follows.
  for (std::size_t i = 0, n = std::min(common_, text.size()); i < n; ++i)
    if (bytes[i] >= 0x80) return false;
  for (std::size_t i = 0; i < kScaleDepth && (low != nullptr || high != nullptr); ++i) {
    const std::size_t at = common_ + i;
    const unsigned char c = at < text.size() ? bytes[at] : 0;
    if (c >= 0x80) return false;
    const std::uint8_t digit = kScaleDigits[c];
    if (low != nullptr) {
      if (digit < low[i]) return false;  // below the lower boundary
      if (digit > low[i]) low = nullptr;
    }
    if (high != nullptr) {
      if (digit > high[i]) return false;  // past the upper boundary
      if (digit < high[i]) high = nullptr;
    }
  }
  // On the lower boundary is reaching it; on the upper one too.
  return high == nullptr;
}

int StepString::percentOf(const Value& value) const {
  if (value.kind == Value::Kind::Text) return percentOfText(value.text);
  if (bounds_.empty()) return kSteps / 2;
  return reachedBy(placeOf(upperStart(value, common_ + kScaleDepth)));
}

int StepString::percentOfText(std::string_view text) const {
  if (bounds_.empty()) return kSteps / 2;
  // Records come mostly in the scale's order, many in a row between the same two boundaries.
  if (stillReached(text)) return static_cast<int>(reached_);
  const std::size_t depth = common_ + kScaleDepth;
  // A start of ASCII is placed as it is, its letters standing as their upper case: most values
  // need no upper-cased copy. The place is taken while the start is looked at; a start shorter
  // than the scale's depth ends in zeros, as placeOf() reads it.
  std::array<unsigned char, kScaleDepth> placed{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (text.size() >= depth) {
    std::memcpy(placed.data(), bytes + common_, kScaleDepth);
  } else if (text.size() > common_) {
    std::memcpy(placed.data(), bytes + common_, text.size() - common_);
  }
  unsigned char seen = 0;  // every byte of the start or-ed: its top bit set by any but ASCII
  for (std::size_t i = 0, n = std::min(common_, text.size()); i < n; ++i) seen |= bytes[i];
  std::uint64_t place = 0;
  for (const unsigned char c : placed) {
    seen |= c;
    place = place * kScaleBase + kScaleDigits[c];
  }
  if (seen < 0x80) return reachedBy(place);
  return reachedBy(placeOf(upperStart(Value::ofText(std::string(text)), depth)));
}

int StepString::reachedBy(std::uint64_t place) const {
  // The boundaries up to `place`: where the last value stood, when this one stands there too.
  const auto reached = [&](std::size_t n) {
    return (n == 0 || bounds_[n - 1] <= place) && (n == bounds_.size() || bounds_[n] > place);
  };
  if (!reached(reached_))
    reached_ = static_cast<std::size_t>(std::upper_bound(bounds_.begin(), bounds_.end(), place) -
                                        bounds_.begin());
  return static_cast<int>(reached_);
}

std::uint64_t StepString::placeOf(std::string_view upper) const {
  std::uint64_t place = 0;
  for (std::size_t i = 0; i < kScaleDepth; ++i) {
    const std::size_t at = common_ + i;
    place = place * kScaleBase +
            (at < upper.size() ? kScaleDigits[static_cast<unsigned char>(upper[at])] : 0);
  }
  return place;
}

std::string percentText(int percent) { return std::to_string(percent) + "% Complete"; }

RecordProcess::RecordProcess(FileRelationManager& file, int key, int stepField, ThumbStep& step)
    : file_(file),
      key_(key),
      stepField_(stepField),
      step_(step),
      view_(std::make_unique<rt::store::View>(file.access().file())) {
  // A report reads on through its view and never goes back to a row it has passed.
  view_->setRowOrderValues(false);
}

RecordProcess::~RecordProcess() = default;

void RecordProcess::setFields(std::vector<int> fields, std::vector<int> memos) {
  if (stepField_ > 0) fields.push_back(stepField_);
  view_->setFields(std::move(fields), std::move(memos));
}

Value RecordProcess::stepValue() const {
  if (stepField_ <= 0) return Value::ofNumber(0);
  return rt::store::fieldValue(file_.access().buffer(), stepField_);
}

int RecordProcess::stepPercent() {
  const rt::store::RecordBuffer& record = file_.access().buffer();
  // A text is placed straight from the record.
  if (stepField_ > 0 && record.layout().field(stepField_).type == rt::store::FieldType::String)
    return step_.percentOfText(record.text(stepField_));
  return step_.percentOf(stepValue());
}

rt::store::ErrorCode RecordProcess::start() {
  recordsProcessed = 0;
  progress_ = 0;
  if (!view_->isOpen()) {
    view_->setOrder(key_);
    if (const auto code = view_->open(); code != rt::store::kNoError) return code;
  }
  // The two ends of the view, as filtered, give the thumb step its scale.
  view_->setEnd();
  if (const auto code = view_->previous(); code != rt::store::kNoError) return code;
  const Value last = stepValue();
  view_->setStart();
  if (const auto code = view_->next(); code != rt::store::kNoError) return code;
  step_.setLimits(stepValue(), last);
  view_->setStart();
  return rt::store::kNoError;
}

rt::store::ErrorCode RecordProcess::next() {
  const rt::store::ErrorCode code = view_->next();
  if (code != rt::store::kNoError) return code;
  ++recordsProcessed;
  // Never 0 once a record is read: the bar shows that the run has begun.
  const int percent = std::clamp(stepPercent(), 1, kSteps);
  if (percent != progress_) {
    progress_ = percent;
    if (shown) shown(percent);
  }
  return code;
}

}  // namespace fw
