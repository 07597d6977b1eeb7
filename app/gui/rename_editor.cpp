#include "app/gui/rename_editor.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QValidator>

#include "app/core/output_name_check.h"

namespace vexmora {

namespace {

// Takes out every character a name may not hold, keeping the caret in place.
class NameCharacterFilter : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override {
    QString kept;
    int keptBeforeCaret = 0;
    for (int index = 0; index < input.size(); ++index) {
      const QChar character = input[index];
      const bool forbidden = character.unicode() < 0x80 && IsForbiddenNameCharacter(static_cast<char>(character.unicode()));
      if (forbidden) continue;
      kept += character;
      if (index < position) ++keptBeforeCaret;
    }
    input = kept;
    position = keptBeforeCaret;
    return Acceptable;
  }
};

}  // namespace

RenameEditor::RenameEditor(QAbstractItemView& view, int column)
    : QLineEdit(view.viewport()), m_view(view), m_column(column) {
  setObjectName(QStringLiteral("edtFinalFilename"));
  setValidator(new NameCharacterFilter(this));
  setFrame(true);
  hide();
}

void RenameEditor::Open(int row, const QString& stem) {
  m_row = row;
  setText(stem);
  Place();
  show();
  setCursorPosition(0);
  setFocus(Qt::OtherFocusReason);
}

void RenameEditor::Close() {
  m_row = -1;
  hide();
}

void RenameEditor::Place() {
  if (m_row < 0) return;
  const QRect cell = m_view.visualRect(m_view.model()->index(m_row, m_column));
  setGeometry(cell.left() + 1, cell.top(), cell.width() - 1, cell.height());
}

void RenameEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit commitRequested(true);
      return;
    case Qt::Key_Escape:
      Close();
      m_view.setFocus();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void RenameEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup (the editor's own context menu) takes the focus only for a moment.
  if (event->reason() == Qt::PopupFocusReason || !IsOpen() || m_reporting) return;
  hide();
  emit commitRequested(false);
}

}  // namespace vexmora
