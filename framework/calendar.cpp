#include "framework/calendar.h"

#include <utility>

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
  settings_.start = start;
  // A date highlighted when the user confirms the calendar counts as chosen.
  settings_.selectOnClose = true;
  rt::CalendarAnswer answer = rt::host().showCalendar(settings_);
  if (answer.chosen && answer.day <= 0) answer = {};  // no date is no choice
  return answer;
}

}  // namespace fw
