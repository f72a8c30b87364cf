// What the desktop tests share: letting the GUI thread work until something holds, where
// screenshots go, what a widget draws as text and where its ink lies.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QTest>
#include <QTextItem>
#include <QTransform>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace desktoptest {

// Lets the GUI thread work until `done` holds; false when it never did within a generous
// limit (a hang is a failure, not a wait forever).
inline bool pumpUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

// Waits a while for `widget` to take input, as a user waits for a window whose thread is still
// busy (after a form closes, its list takes input once its thread has it back): a click before
// then meets a disabled window and is lost. A widget kept disabled is clicked all the same.
inline void awaitEnabled(QWidget* widget) {
  QDeadlineTimer deadline(5000);
  while (!widget->isEnabled() && !deadline.hasExpired()) QTest::qWait(5);
}

// A click once the widget takes input (see awaitEnabled).
inline void clickWhenEnabled(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  awaitEnabled(widget);
  QTest::mouseClick(widget, Qt::LeftButton);
}

// The button of `window` a user finds by its tool tip or its text; null when none shows.
inline QAbstractButton* buttonTipped(QWidget* window, const char* tip) {
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(window) && button->toolTip() == QString::fromUtf8(tip)) return button;
  return nullptr;
}
inline QAbstractButton* buttonTexted(QWidget* window, const char* text) {
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(window) && button->text() == QString::fromUtf8(text)) return button;
  return nullptr;
}

// Whether a label of `window` shows `text` (blanks around it aside).
inline bool showsText(QWidget* window, const QString& text) {
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->isVisibleTo(window) && label->text().trimmed() == text) return true;
  return false;
}

// A screenshot's path in the build folder of the desktop tests.
inline QString screenshotPath(std::string_view name) {
  return QStringLiteral(CREWLEDGER_SCREENSHOT_DIR "/") +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Shoots a sub-window with its client made `client` large, once its controls stand where the
// window's resizer laid them out for that size, then gives it back its size. False when the
// controls never moved or the picture could not be saved.
inline bool shootResized(QMdiSubWindow* sub, QSize client, std::string_view name) {
  QWidget* inside = sub->widget();
  const QSize before = sub->size();
  std::vector<QRect> places;
  const QList<QWidget*> controls = inside->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : controls) places.push_back(w->geometry());
  sub->resize(before + (client - inside->size()));
  const bool moved = pumpUntil([&] {
    for (qsizetype i = 0; i < controls.size(); ++i)
      if (controls[i]->geometry() != places[static_cast<std::size_t>(i)]) return true;
    return false;
  });
  QTest::qWait(50);  // the last of the program's layout, painted
  const bool saved = sub->grab().save(screenshotPath(name));
  sub->resize(before);
  pumpUntil([&] {
    for (qsizetype i = 0; i < controls.size(); ++i)
      if (controls[i]->geometry() != places[static_cast<std::size_t>(i)]) return false;
    return true;
  });
  return moved && saved;
}

// A text a widget drew: the run, its font and the start of its baseline in the widget's
// coordinates.
struct DrawnText {
  QString text;
  QFont font;
  QPointF baseline;
};

// Paints `widget` with its children onto a device that keeps only the texts drawn, in the
// order they were drawn. Clipping is not applied: a text shows whole only where its widget
// leaves room for it.
inline std::vector<DrawnText> drawnTexts(QWidget* widget) {
  class Recorder final : public QPaintEngine {
   public:
    // Without painter paths the painter hands texts over as texts.
    Recorder() : QPaintEngine(AllFeatures & ~PaintEngineFeatures(PainterPaths)) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      drawn.push_back({item.text(), item.font(), transform_.map(at)});
    }
    Type type() const override { return User; }
    std::vector<DrawnText> drawn;

   private:
    QTransform transform_;
  };
  class Device final : public QPaintDevice {
   public:
    explicit Device(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
      switch (metric) {
        case PdmWidth:
          return size_.width();
        case PdmHeight:
          return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
          return 96;
        case PdmDepth:
          return 32;
        case PdmDevicePixelRatio:
          return 1;
        case PdmDevicePixelRatioScaled:
          return static_cast<int>(devicePixelRatioFScale());
        default:
          return 0;
      }
    }
    mutable Recorder engine;

   private:
    QSize size_;
  };
  Device device(widget->size());
  widget->render(&device);
  return std::move(device.engine.drawn);
}

// The lowest row of `area` in `image` holding a pixel nearer to `ink` than to `ground`; -1 when
// none does.
inline int lowestInk(const QImage& image, const QRect& area, QColor ink, QColor ground) {
  auto distance = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  for (int y = area.bottom(); y >= area.top(); --y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (distance(pixel, ink) < distance(pixel, ground)) return y;
    }
  return -1;
}

// A closed drop list shows its choice whole, however low it is designed (9 dialog units): the
// descenders ("Rope Rescue") reach down to where the font puts them, inside the frame.
inline void expectDescendersShow(QComboBox* box) {
  ASSERT_NE(box, nullptr);
  const QImage shot = box->grab().toImage();
  const QString text = box->currentText();
  const DrawnText* label = nullptr;
  const std::vector<DrawnText> drawn = drawnTexts(box);
  for (const DrawnText& d : drawn)
    if (d.text == text) label = &d;
  ASSERT_NE(label, nullptr) << "the choice is not drawn whole";
  const QRectF ink = QFontMetricsF(label->font).tightBoundingRect(text);
  const double foot = label->baseline.y() + ink.bottom();  // below the last row of ink
  const int frame = box->style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, nullptr, box);
  EXPECT_LE(foot, box->height() - frame) << "the descenders reach into the frame";
  // The pixels show it: ink down to the descenders' last row.
  const QRect span(static_cast<int>(label->baseline.x()), frame,
                   static_cast<int>(QFontMetricsF(label->font).horizontalAdvance(text)),
                   box->height() - 2 * frame);
  const int lowest = lowestInk(shot, span, box->palette().color(QPalette::Text),
                               box->palette().color(QPalette::Base));
  EXPECT_GE(lowest, static_cast<int>(std::ceil(foot)) - 2) << "the descenders are cut";
}

}  // namespace desktoptest
