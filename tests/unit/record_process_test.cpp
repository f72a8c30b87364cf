// The record process of reports: the thumb steps' percentages, the record process over a
// file (the percentage is never 0 and shown only when it changes) and the adaptive batch size
// of the report manager's timer ticks, with a clock the test moves.
#include "framework/record_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/report_batch.h"
#include "runtime/text.h"
#include "support/program.h"

namespace {

using rt::expr::Value;

TEST(ThumbStep, NumericStepsRunStraightFromTheFirstValueToTheLast) {
  struct Case {
    Value first, last, value;
    int percent;
  };
  const Case cases[] = {
      {Value::ofNumber(10), Value::ofNumber(20), Value::ofNumber(10), 0},
      {Value::ofNumber(10), Value::ofNumber(20), Value::ofNumber(13), 30},
      {Value::ofNumber(10), Value::ofNumber(20), Value::ofNumber(20), 100},
      {Value::ofNumber(0), Value::ofNumber(3), Value::ofNumber(2), 66},  // truncated
      {Value::ofDate(82000), Value::ofDate(82100), Value::ofDate(82050), 50},
      // One value for the whole view: nothing to measure by, never a division by zero.
      {Value::ofDate(82000), Value::ofDate(82000), Value::ofDate(82000), 50},
      {Value::ofNumber(7), Value::ofNumber(7), Value::ofNumber(7), 50},
  };
  for (const Case& c : cases) {
    fw::StepNumeric step;
    step.setLimits(c.first, c.last);
    EXPECT_EQ(step.percentOf(c.value), c.percent)
        << c.first.number << ".." << c.last.number << " at " << c.value.number;
  }
}

TEST(ThumbStep, TextStepsCountTheBoundariesPassedInUpperCase) {
  struct Case {
    const char *first, *last, *value;
    int percent;
  };
  const Case cases[] = {
      {"aed", "Water rescue", "aed", 0},
      {"aed", "Water rescue", "CPR", 10},
      {"aed", "Water rescue", "ropes", 78},
      {"aed", "Water rescue", "Water rescue", 100},
      {"Adams", "Zed", "M", 46},
      // Measured after what the first and the last value have in common.
      {"Course 01", "Course 48", "Course 24", 49},
      {"A", "B", "A5", 16},
      // Equal in upper case: 50, never a division by zero.
      {"CPR", "cpr", "CPR", 50},
      {"", "", "", 50},
      // Places come from the whole value in upper case, where a dotless i takes one byte
      // instead of two: twelve of them stand for "IIIIIIIIIIII".
      {"IIIIIIIIIIIIA", "IIIIIIIIIIIIZ",
       "\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131M", 48},
      {"Adams", "Zed", "Mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", 48},
  };
  for (const Case& c : cases) {
    fw::StepString step;
    step.setLimits(Value::ofText(c.first), Value::ofText(c.last));
    EXPECT_EQ(step.percentOf(Value::ofText(c.value)), c.percent)
        << c.first << ".." << c.last << " at " << c.value;
  }
}

TEST(ThumbStep, TextStepsRiseWithTheKeyOrder) {
  const std::vector<std::string> names = {"adams, ann",  "Baker",    "brown, alice", "O'Brien",
                                          "Smith-Jones", "St. John", "zed 9"};
  fw::StepString step;
  step.setLimits(Value::ofText(names.front()), Value::ofText(names.back()));
  int previous = -1;
  for (const std::string& name : names) {
    const int percent = step.percentOf(Value::ofText(name));
    EXPECT_GE(percent, previous) << name;
    EXPECT_LE(percent, 100) << name;
    previous = percent;
  }
}

// A step places each value from where the last one stood: the values placed before it, in
// whatever order, never change where a value stands.
TEST(ThumbStep, TextStepsPlaceAValueAloneAsAfterOthers) {
  std::vector<std::string> values = {
      "",          "A",         "Course",   "Course 0",      "course 1",       "Course 1 ",
      "Course 48", "Course 49", "Course 5", "Course \u00e9", "Course\u00e9 2", "\u0131",
      "Z",         "zz",        "~"};
  for (int n = 0; n <= 50; ++n)
    values.push_back("Course " + std::string(n < 10 ? "0" : "") + std::to_string(n));
  std::vector<std::string> backwards(values.rbegin(), values.rend());
  for (const auto& order : {values, backwards}) {
    fw::StepString shared;
    shared.setLimits(Value::ofText("Course 01"), Value::ofText("Course 48"));
    for (const std::string& value : order) {
      fw::StepString alone;
      alone.setLimits(Value::ofText("Course 01"), Value::ofText("Course 48"));
      EXPECT_EQ(shared.percentOfText(value), alone.percentOfText(value)) << value;
    }
  }
}

class RecordProcessTest : public testsupport::ProgramTest {
 protected:
  void addCourse(const char* name) {
    auto& rec = dict::record(dict::FileId::Courses);
    rec.clear();
    rec.setText(dict::cou1::COURSES, name);
    auto& courses = dict::relate(dict::FileId::Courses);
    courses.open();
    EXPECT_EQ(dict::access(dict::FileId::Courses).insert(), fw::kDone);
    courses.close();
  }

  // Reads the whole view; the progress after each record and every value shown.
  struct Run {
    std::vector<int> progress;
    std::vector<int> shown;
    std::vector<std::string> names;
  };
  Run readAll() {
    Run run;
    auto& courses = dict::relate(dict::FileId::Courses);
    courses.open();
    EXPECT_EQ(courses.access().use(), fw::kDone);
    fw::StepString step;
    fw::RecordProcess process(courses, dict::cou1::keycourses, dict::cou1::COURSES, step);
    process.shown = [&](int percent) { run.shown.push_back(percent); };
    EXPECT_EQ(process.start(), rt::store::kNoError);
    while (process.next() == rt::store::kNoError) {
      run.progress.push_back(process.progress());
      run.names.emplace_back(rt::clip(dict::record(dict::FileId::Courses).text(1)));
    }
    EXPECT_EQ(process.recordsProcessed, static_cast<int>(run.names.size()));
    process.view().close();
    courses.close();
    return run;
  }
};

TEST_F(RecordProcessTest, ReadsInKeyOrderAndShowsOneToAHundred) {
  for (const char* name : {"Water rescue", "aed", "CPR", "AED"}) addCourse(name);
  const Run run = readAll();
  EXPECT_EQ(run.names, (std::vector<std::string>{"aed", "AED", "CPR", "Water rescue"}));
  // The first record is at 0 on the scale, shown as 1; "AED" stays there and is not shown again.
  EXPECT_EQ(run.progress, (std::vector<int>{1, 1, 10, 100}));
  EXPECT_EQ(run.shown, (std::vector<int>{1, 10, 100}));
}

TEST_F(RecordProcessTest, OneRecordShowsFifty) {
  addCourse("CPR");
  EXPECT_EQ(readAll().progress, (std::vector<int>{50}));
}

TEST(ReportBatch, AdaptsTheBatchToTheTimeSlice) {
  struct Case {
    int cost;       // hundredths of a second each record takes
    int available;  // records left to take
    int before;     // RECORDSPERCYCLE at the start of the tick
    int taken, after;
  };
  const Case cases[] = {
      // Under half a slice the tick goes on, doubling, until the records run out.
      {0, 10, 1, 10, 16},
      // Doubles while under 0.8 of the slice; stops once past half of it.
      {10, 1000, 1, 8, 8},
      {25, 1000, 2, 2, 4},
      // Over 1.5 slices: halved, never below 1.
      {40, 1000, 4, 4, 2},
      {200, 1000, 1, 1, 1},
      // Between 0.8 and 1.5 slices: kept.
      {50, 1000, 2, 2, 2},
  };
  for (const Case& c : cases) {
    std::int64_t now = 0;
    fw::ReportBatch batch([&] { return now; });
    batch.recordsPerCycle = c.before;
    int left = c.available;
    const int taken = batch.tick([&] {
      if (left == 0) return false;
      --left;
      now += c.cost;
      return true;
    });
    EXPECT_EQ(taken, c.taken) << "cost " << c.cost << ", from " << c.before;
    EXPECT_EQ(batch.recordsPerCycle, c.after) << "cost " << c.cost << ", from " << c.before;
  }
}

}  // namespace
