#include "profiles/ui/option_controls.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexmora {

ChoiceGroup::ChoiceGroup(const QString& objectName, int count, QWidget* parent)
    : QGroupBox(parent), m_buttons(new QButtonGroup(this)) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  for (int index = 0; index < count; ++index) {
    auto* button = new QRadioButton(this);
    button->setObjectName(objectName + QStringLiteral("Item%1").arg(index));
    m_buttons->addButton(button, index);
    layout->addWidget(button);
  }
}

int ChoiceGroup::CurrentIndex() const { return m_buttons->checkedId(); }

void ChoiceGroup::SetCurrentIndex(int index) {
  if (QAbstractButton* button = m_buttons->button(index)) button->setChecked(true);
}

void ChoiceGroup::SetItemTexts(const QStringList& texts) {
  for (int index = 0; index < texts.size(); ++index)
    if (QAbstractButton* button = m_buttons->button(index)) button->setText(texts[index]);
}

int ChoiceGroup::Count() const { return static_cast<int>(m_buttons->buttons().size()); }

ColorButton::ColorButton(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  setMinimumWidth(48);
  connect(this, &QPushButton::clicked, this, &ColorButton::Choose);
  SetColor(0);
}

void ColorButton::SetColor(int32_t color) {
  m_color = color & 0x00FFFFFF;
  const QColor shown(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF);
  setStyleSheet(QStringLiteral("background-color: %1;").arg(shown.name()));
  setToolTip(shown.name());
}

void ColorButton::Choose() {
  const QColor current(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(current, window());
  if (chosen.isValid()) SetColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

FrameView::FrameView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPreview"));
  setMinimumSize(240, 180);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrameView::Show(const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  m_image = QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888).copy();
  update();
}

void FrameView::Clear() {
  m_image = QImage();
  update();
}

void FrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (m_image.isNull()) return;
  const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, m_image);
}

}  // namespace vexmora
