// The calendar pop-up of a date field: the host's calendar window with the program's
// settings (weeks from Sunday, red weekends, green holidays). A calendar belongs to the form
// that made it and is used on that form's thread; ask() blocks it until the user answers.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/host.h"

namespace fw {

class Calendar {
 public:
  // Weeks start on Sunday (7; 1 would be Monday); weekends red (255), other days black,
  // holidays green (32768), left aligned; selecting on close stays off until it opens.
  Calendar();

  // Opens the calendar titled `title` at `start` (a day number; no date, or a date before
  // 1 January 1801 or after 31 December 2099: today) and waits. The date chosen, or nothing
  // chosen when the user closed it without one.
  [[nodiscard]] rt::CalendarAnswer ask(std::string title, std::int32_t start);

  const rt::CalendarRequest& settings() const { return settings_; }

 private:
  rt::CalendarRequest settings_;
};

}  // namespace fw
