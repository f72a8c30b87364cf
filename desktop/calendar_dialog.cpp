#include "desktop/calendar_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "desktop/qt_support.h"
#include "runtime/clock.h"
#include "runtime/date.h"

namespace desktop {

namespace {

QDate toQDate(std::int32_t day) {
  const rt::CivilDate d = rt::civilDate(day);
  return QDate(d.year, d.month, d.day);
}

std::int32_t toDay(const QDate& date) {
  return rt::dayNumber(date.year(), date.month(), date.day());
}

// The program numbers the days of the week as Qt does: 1 Monday ... 7 Sunday.
Qt::DayOfWeek dayOfWeek(int number) {
  return number >= Qt::Monday && number <= Qt::Sunday ? static_cast<Qt::DayOfWeek>(number)
                                                      : Qt::Sunday;
}

QTextCharFormat coloured(int bgr) {
  QTextCharFormat format;
  const QColor colour = toColor(bgr);
  if (colour.isValid()) format.setForeground(colour);
  return format;
}

}  // namespace

CalendarDialog::CalendarDialog(const rt::CalendarRequest& request, QWidget* parent)
    : QDialog(parent), calendar_(new QCalendarWidget(this)) {
  setWindowTitle(qs(request.title));
  calendar_->setFirstDayOfWeek(dayOfWeek(request.firstDayOfWeek));
  calendar_->setGridVisible(true);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
    const bool weekend = day == Qt::Saturday || day == Qt::Sunday;
    calendar_->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day),
                                    coloured(weekend ? request.weekendColor : request.dayColor));
  }
  // The program keeps no list of holidays, so no day takes the holiday colour.
  const std::int32_t start = request.start > 0 ? request.start : rt::today();
  calendar_->setSelectedDate(toQDate(start));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(calendar_);
  layout->addWidget(buttons);
  // A double click or Enter on a day chooses it; OK chooses the day highlighted when the
  // calendar selects on close.
  connect(calendar_, &QCalendarWidget::activated, this, [this] { choose(); });
  const bool selectOnClose = request.selectOnClose;
  connect(buttons, &QDialogButtonBox::accepted, this, [this, selectOnClose] {
    if (selectOnClose) {
      choose();
    } else {
      reject();
    }
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CalendarDialog::choose() {
  chosen_ = toDay(calendar_->selectedDate());
  accept();
}

}  // namespace desktop
