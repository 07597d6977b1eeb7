#pragma once

// Draws the cells of the conversion list: row colours, the merge row in
// blue and bold, the selection colours and frame, the output name inset, and
// the progress cell as a bar with its percentage.

#include <QStyledItemDelegate>

namespace vexmora {

class ListItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // `outcome`, when not empty, is shown in place of the percentage.
  static void DrawProgressBar(QPainter* painter, QRect cell, const QString& progressText, const QString& outcome = {});
};

}  // namespace vexmora
