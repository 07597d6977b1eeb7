#pragma once

// A button drawn as a picture, with separate pictures for normal, pointer
// over and pressed (the Start button), or one picture that dims when
// disabled (the Add, Edit and Options buttons). Keyboard focus shows a frame.
// A button given a menu opens it when pressed.

#include <QString>
#include <QToolButton>

class QAction;
class QMenu;

namespace vexmora {

class PictureButton : public QToolButton {
  Q_OBJECT

 public:
  // `hover` and `pressed` may be empty: the normal picture then serves.
  PictureButton(const QString& normal, QSize size, QWidget* parent = nullptr, const QString& hover = {},
                const QString& pressed = {});

  // Clicks trigger the action; the button follows its enabled state and hint.
  void BindAction(QAction* action);
  // The button opens `menu` instead, and follows the enabled state and hint of `action`.
  void BindMenu(QMenu* menu, QAction* action);

  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString m_normal, m_hover, m_pressed;
  QSize m_size;
  bool m_pointerOver = false;
};

}  // namespace vexmora
