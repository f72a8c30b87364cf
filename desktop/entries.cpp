// Entries and text boxes: what the user typed goes back as Type once the control is left
// changed, and the program's value shows again after it.
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "desktop/control_kind.h"
#include "desktop/desktop_host.h"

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

QWidget* makeEntry(ControlSite&, ControlWidget&, QWidget* container) {
  return new QLineEdit(container);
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

QWidget* makeText(ControlSite& site, ControlWidget&, QWidget* container) {
  auto* text = new QPlainTextEdit(container);
  site.watch(text);
  return text;
}

// A text box has no editing-finished signal: leaving it changed is the end of typing.
bool textEvent(ControlSite& site, ControlWidget& control, QEvent* event) {
  // One losing the focus as it is destroyed (the frame closing over its window) is a text box
  // no more: nothing is left to send.
  auto* text = qobject_cast<QPlainTextEdit*>(control.widget);
  if (!text) return false;
  if (event->type() == QEvent::FocusOut && text->document()->isModified()) {
    text->document()->setModified(false);
    sendTyped(site, control.def->number, text->toPlainText());
  }
  return false;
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
    .filter = nullptr,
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
