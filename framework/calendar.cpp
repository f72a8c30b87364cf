#include "framework/calendar.h"

#include <utility>

#include "runtime/clock.h"
#include "runtime/date.h"

namespace fw {

namespace {
constexpr int kSunday = 7;
constexpr int kRed = 255;  // 0000FFH
constexpr int kBlack = 0;
constexpr int kGreen = 32768;  // 8000H
}  // namespace

Calendar::Calendar() {
  settings_.firstDayOfWeek = kSunday;
  settings_.weekendColor = kRed;
  settings_.dayColor = kBlack;
  settings_.holidayColor = kGreen;
  settings_.selectOnClose = false;
  settings_.rightAligned = false;
}

rt::CalendarAnswer Calendar::ask(std::string title, std::int32_t start) {
  settings_.title = std::move(title);
  // A field with no date, or one the calendar cannot show, opens the calendar on today.
  const bool shown = start >= rt::dayNumber(1801, 1, 1) && start <= rt::dayNumber(2099, 12, 31);
  settings_.start = shown ? start : rt::today();
  // A date highlighted when the user confirms the calendar counts as chosen.
  settings_.selectOnClose = true;
  rt::CalendarAnswer answer = rt::host().showCalendar(settings_);
  if (answer.chosen && answer.day <= 0) answer = {};  // no date is no choice
  return answer;
}

}  // namespace fw
