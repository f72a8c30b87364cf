// The calendar window: a month calendar to pick one date, shown with the settings the program
// asks for (title, the date chosen at first, the first day of the week, the colours of
// weekdays and weekends). GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>

#include "runtime/host.h"

class QCalendarWidget;

namespace desktop {

class CalendarDialog final : public QDialog {
  Q_OBJECT

 public:
  CalendarDialog(const rt::CalendarRequest& request, QWidget* parent);

  // The date chosen, as a day number; 0 when the dialog was closed without one.
  std::int32_t chosenDay() const { return chosen_; }
  QCalendarWidget* calendar() const { return calendar_; }

 private:
  void choose();

  QCalendarWidget* calendar_;
  std::int32_t chosen_ = 0;
};

}  // namespace desktop
