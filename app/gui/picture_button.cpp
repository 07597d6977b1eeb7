#include "app/gui/picture_button.h"

#include <QAction>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "app/gui/action_binding.h"
#include "app/gui/artwork.h"

namespace vexmora {

PictureButton::PictureButton(const QString& normal, QSize size, QWidget* parent, const QString& hover,
                             const QString& pressed)
    : QToolButton(parent),
      m_normal(normal),
      m_hover(hover.isEmpty() ? normal : hover),
      m_pressed(pressed.isEmpty() ? normal : pressed),
      m_size(size) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void PictureButton::BindAction(QAction* action) { BindButtonToAction(this, action, false); }

void PictureButton::BindMenu(QMenu* menu, QAction* action) {
  FollowAction(this, action, false);
  setMenu(menu);
  setPopupMode(QToolButton::InstantPopup);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QString& name = isDown() ? m_pressed : m_pointerOver ? m_hover : m_normal;
  const QIcon icon = artwork::Icon(name);
  icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void PictureButton::enterEvent(QEnterEvent* event) {
  m_pointerOver = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
  m_pointerOver = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace vexmora
