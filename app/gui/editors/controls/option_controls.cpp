/*
 * Provides a radio group addressed by index, a button that edits a colour, a view that paints a
 * copied frame, and helpers for slider clicks and picture placement. Each widget holds its own
 * state, and its setters update state and display together; the classes add no change signal of
 * their own. FrameView works out its picture's place while painting, so a resize needs no extra
 * handling.
 */
#include "app/gui/editors/controls/option_controls.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vexmora {

namespace {

class JumpClickStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // Buttons named here move the handle to the pointer; the page-step set is emptied next, so no
    // click moves by a page.
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
    if (hint == SH_Slider_PageSetButtons) return Qt::NoButton;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

QRect LetterboxRect(const QSize& picture, const QSize& area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  // A 1920x1080 picture in a 240x180 area becomes 240x135 and is placed at x 0, y 22, as half of
  // the 45 spare pixels is rounded down.
  const QSize fitted = picture.scaled(area, Qt::KeepAspectRatio);
  return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
}

void JumpToClicks(QSlider& slider) {
  auto* style = new JumpClickStyle;
  // setStyle does not take ownership, so the slider is made the parent and deletes the style with
  // itself.
  style->setParent(&slider);
  slider.setStyle(style);
}

ChoiceGroup::ChoiceGroup(const QString& objectName, int count, QWidget* parent)
    : QGroupBox(parent), m_buttons(new QButtonGroup(this)) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  for (int index = 0; index < count; ++index) {
    auto* button = new QRadioButton(this);
    button->setObjectName(objectName + QStringLiteral("Item%1").arg(index));
    // The id equals the position, which lets the index methods pass ids straight through; with a
    // count of 3 they are 0 to 2.
    m_buttons->addButton(button, index);
    layout->addWidget(button);
  }
}

int ChoiceGroup::CurrentIndex() const { return m_buttons->checkedId(); }

void ChoiceGroup::SetCurrentIndex(int index) {
  // An index without a button, such as -1, leaves the present choice as it is.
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
  // The top byte is dropped: 0xFF0000FF is kept as 0x000000FF and shown as pure red, because red
  // is the low byte.
  m_color = color & 0x00FFFFFF;
  const QColor shown(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF);
  setStyleSheet(QStringLiteral("background-color: %1;").arg(shown.name()));
  setToolTip(shown.name());
}

void ColorButton::Choose() {
  const QColor current(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(current, window());
  // A cancelled dialog returns an invalid colour and changes nothing. Red 0x12, green 0x34 and
  // blue 0x56 are packed as 0x00563412, the order SetColor unpacks.
  if (chosen.isValid()) SetColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

FrameView::FrameView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPreview"));
  setMinimumSize(240, 180);
  // Qt then skips clearing the background, which holds only while paintEvent fills the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrameView::Show(const TBitmap& bitmap) {
  // An empty bitmap leaves the last picture standing; Clear is the way to remove it.
  if (bitmap.Empty()) return;
  // The QImage made here only refers to the bitmap's memory; copy() gives the view pixels of its
  // own that outlast the bitmap.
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
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(LetterboxRect(m_image.size(), size()), m_image);
}

}  // namespace vexmora
