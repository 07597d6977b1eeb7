#include "app/gui/message_box.h"

#include <QMessageBox>

namespace vexmora {

namespace {

TMessageRecorder& Recorder() {
  static TMessageRecorder recorder;
  return recorder;
}

QMessageBox::Icon IconOf(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Information: return QMessageBox::Information;
    case TMessageKind::Warning: return QMessageBox::Warning;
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
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void SetMessageRecorder(TMessageRecorder recorder) { Recorder() = std::move(recorder); }

QString ProgramTitle() { return QStringLiteral("Vexmora"); }

}  // namespace vexmora
