/*
 * Shows modal message and question boxes, or hands their texts to a callback when one is
 * installed. The callbacks are function-local statics returned by reference, so the Set functions
 * assign the very objects that ShowMessage and AskQuestion test. Setting an empty function brings
 * the real boxes back.
 */
#include "app/gui/editors/controls/message_box.h"

#include <QMessageBox>

namespace vexmora {

namespace {

TMessageRecorder& Recorder() {
  static TMessageRecorder recorder;
  return recorder;
}

TQuestionAnswerer& Answerer() {
  static TQuestionAnswerer answerer;
  return answerer;
}

QMessageBox::Icon IconOf(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Information: return QMessageBox::Information;
    case TMessageKind::Warning: return QMessageBox::Warning;
    // Leaves the switch for the return below, which also covers values outside the enumeration.
    case TMessageKind::Error: break;
  }
  return QMessageBox::Critical;
}

}  // namespace

void ShowMessage(QWidget* parent, TMessageKind kind, const QString& caption, const QString& text) {
  if (Recorder()) {
    Recorder()(kind, caption, text);
    return;
  }
  QMessageBox box(IconOf(kind), caption, text, QMessageBox::Ok, parent);
  // Keeps a text with markup characters, such as "<b>", from being shown as rich text.
  box.setTextFormat(Qt::PlainText);
  // A path or an address in the text can be copied from the box.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

void SetMessageRecorder(TMessageRecorder recorder) { Recorder() = std::move(recorder); }

bool AskQuestion(QWidget* parent, const QString& caption, const QString& text) {
  if (Answerer()) return Answerer()(caption, text);
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  // Only Yes gives true; leaving the box with Escape counts as No.
  return box.exec() == QMessageBox::Yes;
}

void SetQuestionAnswerer(TQuestionAnswerer answerer) { Answerer() = std::move(answerer); }

QString ProgramTitle() { return QStringLiteral("Vexmora"); }

}  // namespace vexmora
