#pragma once

// The floating editor over the "Output File" cell of one row. It drops the
// characters a file name cannot hold as they are typed, and asks for a
// commit on Enter and when it loses the focus (hidden first then).

#include <QLineEdit>

class QAbstractItemView;

namespace vexmora {

class RenameEditor : public QLineEdit {
  Q_OBJECT

 public:
  RenameEditor(QAbstractItemView& view, int column);

  // Shows the editor over `row` with `stem` (the name without extension).
  void Open(int row, const QString& stem);
  // Hides without committing.
  void Close();
  bool IsOpen() const { return m_row >= 0; }
  int Row() const { return m_row; }
  // Keeps the editor on its cell (after scrolling or a resize).
  void Place();
  // While a refusal is shown the box takes the focus: that is no commit.
  void SetReporting(bool reporting) { m_reporting = reporting; }

 signals:
  // `keepOpen`: committed with Enter, so a refused name stays in the editor.
  void commitRequested(bool keepOpen);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QAbstractItemView& m_view;
  int m_column;
  int m_row = -1;
  bool m_reporting = false;
};

}  // namespace vexmora
