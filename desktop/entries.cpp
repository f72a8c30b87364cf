// Entries and text boxes: what the user typed goes back as Type once the control is left
// changed, and the program's value shows again after it. The keys the window takes from every
// control (the history key of a form) go to the program as Key, and so does Enter from an
// entry, each after the text typed so far.
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

#include "desktop/control_kind.h"
#include "desktop/desktop_host.h"
#include "runtime/picture.h"

namespace desktop {

namespace rw = rt::window;

namespace {

void sendTyped(ControlSite& site, int number, const QString& text) {
  if (ControlWidget* c = site.find(number)) c->dirty = true;
  rw::Input input;
  input.kind = rw::Input::Kind::Type;
  input.control = number;
  input.text = text.toStdString();
  site.send(input);
}

void sendKey(ControlSite& site, int number, int code) {
  rw::Input input;
  input.kind = rw::Input::Kind::Key;
  input.control = number;
  input.key = code;
  site.send(input);
}

QWidget* makeEntry(ControlSite& site, ControlWidget& control, QWidget* container) {
  auto* entry = new QLineEdit(container);
  // A text entry takes no more characters than its picture shows, as its field holds them.
  if (const auto picture = rt::Picture::parse(control.def->picture);
      picture && picture->kind == rt::PictureKind::Text && picture->width > 0)
    entry->setMaxLength(picture->width);
  site.watch(entry);
  return entry;
}

// Enter and the window's keys are the program's: they never edit the entry.
bool entryEvent(ControlSite& site, ControlWidget& control, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int code = keyCode(*static_cast<QKeyEvent*>(event));
  if (code == 0 || (code != rw::kKeyEnter && !site.takesKey(code))) return false;
  auto* entry = static_cast<QLineEdit*>(control.widget);
  const int number = control.def->number;
  if (entry->isModified()) {
    entry->setModified(false);
    sendTyped(site, number, entry->text());
  }
  sendKey(site, number, code);
  return true;
}

void connectEntry(ControlSite& site, ControlWidget& control) {
  const int number = control.def->number;
  auto* entry = static_cast<QLineEdit*>(control.widget);
  QObject::connect(entry, &QLineEdit::editingFinished, entry, [&site, number, entry] {
    // Leaving an entry that was not changed accepts nothing.
    if (!entry->isModified()) return;
    entry->setModified(false);
    sendTyped(site, number, entry->text());
  });
}

void applyEntry(ControlSite& site, ControlWidget& control, const rw::ControlState& state,
                const rw::ControlState* previous, bool dirty) {
  auto* entry = static_cast<QLineEdit*>(control.widget);
  if (!previous || previous->value != state.value || dirty) {
    const QString value = qs(state.value);
    if (entry->text() != value) entry->setText(value);
  }
  if (!previous || previous->readOnly != state.readOnly) entry->setReadOnly(state.readOnly);
  // While it holds a refused text, the status bar says why whenever it has the focus.
  if (!previous || previous->refusal != state.refusal) {
    entry->setStatusTip(qs(state.refusal.empty() ? control.def->msg : state.refusal));
    if (previous && entry->hasFocus()) site.host().showControlMessage(entry->statusTip());
  }
}

// A text box. One designed a single line high has no room for the margin the box keeps
// above and below its text, nor for a scroll bar: there its line fills the height inside the
// frame, centred, and keeps its margin at the sides only.
class TextBox final : public QPlainTextEdit {
 public:
  explicit TextBox(QWidget* parent)
      : QPlainTextEdit(parent), margin_(static_cast<int>(document()->documentMargin())) {}

 protected:
  bool event(QEvent* event) override {
    // The margin at the sides lies outside the text's own area: it takes the text's ground.
    if (event->type() == QEvent::Paint && around_ < margin_) {
      QPainter painter(this);
      painter.fillRect(contentsRect(), palette().brush(QPalette::Base));
    }
    return QPlainTextEdit::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    fitLines();
    QPlainTextEdit::resizeEvent(event);
  }
  void changeEvent(QEvent* event) override {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitLines();
  }

 private:
  void fitLines() {
    const int line = QFontMetrics(font()).lineSpacing();
    const int room = height() - 2 * frameWidth();
    const bool oneLine = room < 2 * line + 2 * margin_;
    around_ = oneLine ? std::clamp((room - line) / 2, 0, margin_) : margin_;
    if (static_cast<int>(document()->documentMargin()) != around_)
      document()->setDocumentMargin(around_);
    setViewportMargins(margin_ - around_, 0, margin_ - around_, 0);
    setVerticalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  }

  const int margin_;      // the box's own margin around its text
  int around_ = margin_;  // the margin kept above and below it
};

QWidget* makeText(ControlSite& site, ControlWidget&, QWidget* container) {
  auto* text = new TextBox(container);
  // Tab and Shift+Tab move on to the window's next and previous controls, as from any other.
  text->setTabChangesFocus(true);
  site.watch(text);
  return text;
}

// A text box has no editing-finished signal: leaving it changed is the end of typing.
bool textEvent(ControlSite& site, ControlWidget& control, QEvent* event) {
  // One losing the focus as it is destroyed (the frame closing over its window) is a text box
  // no more: nothing is left to send.
  auto* text = qobject_cast<QPlainTextEdit*>(control.widget);
  if (!text) return false;
  const bool key = event->type() == QEvent::KeyPress;
  const int code = key ? keyCode(*static_cast<QKeyEvent*>(event)) : 0;
  const bool taken = code != 0 && site.takesKey(code);
  if ((event->type() == QEvent::FocusOut || taken) && text->document()->isModified()) {
    text->document()->setModified(false);
    sendTyped(site, control.def->number, text->toPlainText());
  }
  if (taken) sendKey(site, control.def->number, code);
  return taken;
}

void applyText(ControlSite&, ControlWidget& control, const rw::ControlState& state,
               const rw::ControlState* previous, bool dirty) {
  auto* text = static_cast<QPlainTextEdit*>(control.widget);
  if (!previous || previous->value != state.value || dirty) {
    const QString value = qs(state.value);
    if (text->toPlainText() != value) text->setPlainText(value);
    text->document()->setModified(false);
  }
  if (!previous || previous->readOnly != state.readOnly) text->setReadOnly(state.readOnly);
}

void entryColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  fieldColors(control.widget, colors);
}

}  // namespace

const ControlKind kEntryKind{
    .make = makeEntry,
    .connect = connectEntry,
    .apply = applyEntry,
    .colors = entryColors,
    .filter = entryEvent,
    .beneath = false,
    .readOnlyDisables = false,
};
const ControlKind kTextKind{
    .make = makeText,
    .connect = nullptr,
    .apply = applyText,
    .colors = entryColors,
    .filter = textEvent,
    .beneath = false,
    .readOnlyDisables = false,
};

}  // namespace desktop
