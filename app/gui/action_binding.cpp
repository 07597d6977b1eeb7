#include "app/gui/action_binding.h"

#include <QAction>
#include <QPushButton>

namespace vexmora {

void BindButtonToAction(QAbstractButton* button, QAction* action, bool showCaption) {
  QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  FollowAction(button, action, showCaption);
}

void FollowAction(QAbstractButton* button, QAction* action, bool showCaption) {
  auto follow = [button, action, showCaption] {
    const QString caption = action->text().remove(QLatin1Char('&'));
    button->setEnabled(action->isEnabled());
    button->setToolTip(action->toolTip());
    if (showCaption)
      button->setText(caption);
    else
      button->setAccessibleName(caption);
  };
  QObject::connect(action, &QAction::changed, button, follow);
  follow();
}

QPushButton* MakeActionButton(QAction* action, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(objectName));
  BindButtonToAction(button, action, true);
  return button;
}

}  // namespace vexmora
