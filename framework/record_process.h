// The record process of a report: reads one view of a file record by record in a key order
// (with the view's filter or range), and turns each record's step value into how far the
// report has got, as a percentage for its progress window.
//
// The thumb step is the scale of that percentage: StepNumeric for a date or number step
// field, a straight line from the first record's value to the last's; StepString for a text
// step field, 100 boundaries spread between the first and the last value on a collating scale
// of letters and digits, compared in upper case. Either gives 50 when the first and the last
// value are the same, since there is no way to tell how far the run has got.
//
// A record process belongs to the thread whose record buffers its view reads, like the view.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/relation_manager.h"
#include "runtime/expr/expression.h"
#include "runtime/store/view.h"

namespace fw {

class ThumbStep {
 public:
  virtual ~ThumbStep() = default;
  // The step values of the first and the last record of the view, in its order.
  virtual void setLimits(const rt::expr::Value& first, const rt::expr::Value& last) = 0;
  // How far `value` lies from the first value to the last: 0 at the first, 100 at the last.
  virtual int percentOf(const rt::expr::Value& value) const = 0;
  // The same for a text value (a text step field's, padding and all).
  virtual int percentOfText(std::string_view text) const {
    return percentOf(rt::expr::Value::ofText(std::string(text)));
  }
};

class StepNumeric final : public ThumbStep {
 public:
  void setLimits(const rt::expr::Value& first, const rt::expr::Value& last) override;
  // (value - first) * 100 / (last - first), truncated.
  int percentOf(const rt::expr::Value& value) const override;

 private:
  std::int64_t first_ = 0, last_ = 0;
};

class StepString final : public ThumbStep {
 public:
  void setLimits(const rt::expr::Value& first, const rt::expr::Value& last) override;
  // The number of boundaries the value, in upper case, has reached.
  int percentOf(const rt::expr::Value& value) const override;
  int percentOfText(std::string_view text) const override;

 private:
  // Characters after the common start that place a text: 37^10 * 100 still fits in 64 bits.
  static constexpr std::size_t kScaleDepth = 10;

  // A text's place on the scale, from the character after the common start.
  std::uint64_t placeOf(std::string_view upper) const;
  // The boundaries a place has reached.
  int reachedBy(std::uint64_t place) const;
  // Whether a text's place, read as it is, lies between the same boundaries as the last
  // value's; false also when that cannot be told without upper-casing it.
  bool stillReached(std::string_view text) const;

  std::size_t common_ = 0;             // characters the first and the last value share
  std::vector<std::uint64_t> bounds_;  // the 100 boundaries, rising; empty when flat
  // The same boundaries as the digits of their places on the scale, the first digit first.
  std::vector<std::array<std::uint8_t, kScaleDepth>> boundDigits_;
  // The boundaries the last value placed had reached: records come mostly in the scale's
  // order, and the next is looked for from there.
  mutable std::size_t reached_ = 0;
};

// The text the percentage control shows: "37% Complete".
std::string percentText(int percent);

class RecordProcess {
 public:
  // Reads the file of `file` (opened by the report's procedure) in the order of `key`;
  // `stepField` (from 1) is the field the thumb step measures, 0 for none. `step` must outlive
  // the process.
  RecordProcess(FileRelationManager& file, int key, int stepField, ThumbStep& step);
  ~RecordProcess();
  RecordProcess(const RecordProcess&) = delete;
  RecordProcess& operator=(const RecordProcess&) = delete;

  FileRelationManager& file() { return file_; }
  // Reads only these fields and memos of the file's records, besides the step field and what
  // the view's filter reads: a report that knows every field it prints spares reading the rest.
  // The rows are then for printing, not for changing (View::setFields): the record the run
  // leaves in the buffer must be read again before it is written. Before start(); without it
  // records are read whole.
  void setFields(std::vector<int> fields, std::vector<int> memos = {});
  // The view, for a filter or a range before start().
  rt::store::View& view() { return *view_; }

  // Opens the view, and the thumb step takes the step values of its first and last record.
  // kNoError, kRecordNotAvailable when the view has no record, or the error that stopped it
  // (its details in lastError()).
  [[nodiscard]] rt::store::ErrorCode start();
  // Reads the next record into the record buffers and shows its percentage. kNoError,
  // kRecordNotAvailable after the last record, or the error of a read that failed.
  [[nodiscard]] rt::store::ErrorCode next();
  const rt::store::FileError& lastError() const { return view_->lastError(); }

  int recordsProcessed = 0;  // records read since start()
  // The progress value, 0 before the first record, then 1 to 100.
  int progress() const { return progress_; }
  // Called with the new progress value each time it changes.
  std::function<void(int percent)> shown;

 private:
  // The current record's step value.
  rt::expr::Value stepValue() const;
  // The current record's place on the scale: a text straight from the record buffer.
  int stepPercent();

  FileRelationManager& file_;
  int key_;
  int stepField_;
  ThumbStep& step_;
  std::unique_ptr<rt::store::View> view_;
  int progress_ = 0;
};

}  // namespace fw
