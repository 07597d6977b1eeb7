#include "app/gui/list_item_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

#include "app/gui/conversion_list_model.h"
#include "app/gui/row_look.h"

namespace vexmora {

namespace {

QColor ToColor(TRgb rgb) { return QColor(rgb.Red, rgb.Green, rgb.Blue); }

constexpr int OutputNameInset = 4;

}  // namespace

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const bool mergeRow = index.data(ConversionListModel::MergeRowRole).toBool();
  const TRowLook look = RowLook(index.row(), selected, mergeRow);
  const QRect cell = option.rect;

  painter->save();
  painter->fillRect(cell, ToColor(look.Background));
  QFont font = option.font;
  font.setBold(look.Bold);
  painter->setFont(font);
  painter->setPen(ToColor(look.Text));

  const QString text = index.data(Qt::DisplayRole).toString();
  if (index.column() == ConversionListModel::Progress) {
    DrawProgressBar(painter, cell, text, index.data(ConversionListModel::OutcomeRole).toString());
  } else {
    QRect textRect = cell.adjusted(3, 0, -3, 0);
    if (index.column() == ConversionListModel::OutputFile)
      textRect = cell.adjusted(OutputNameInset, 0, -OutputNameInset, 0);
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter->drawText(textRect, int(alignment | Qt::TextSingleLine),
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  }

  if (selected) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool focused = view != nullptr && view->hasFocus();
    painter->setPen(ToColor(SelectionFrame(focused)));
    const QRect frame = cell.adjusted(0, 0, -1, -1);
    painter->drawLine(frame.topLeft(), frame.topRight());
    painter->drawLine(frame.bottomLeft(), frame.bottomRight());
    if (index.column() == 0) painter->drawLine(frame.topLeft(), frame.bottomLeft());
    if (index.column() == index.model()->columnCount() - 1) painter->drawLine(frame.topRight(), frame.bottomRight());
  }
  painter->restore();
}

void ListItemDelegate::DrawProgressBar(QPainter* painter, QRect cell, const QString& progressText,
                                       const QString& outcome) {
  const int percent = ProgressPercent(progressText.toStdString());
  const QRect frame = cell.adjusted(2, 3, -3, -4);
  painter->save();
  painter->setPen(ToColor(ProgressFrame));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(frame);
  const QRect inner = frame.adjusted(2, 2, -1, -1);
  const int filled = ProgressFillWidth(percent, inner.width());
  if (filled > 0) painter->fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), ToColor(ProgressFill));
  painter->restore();
  painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                    outcome.isEmpty() ? QStringLiteral("%1%").arg(percent) : outcome);
}

}  // namespace vexmora
