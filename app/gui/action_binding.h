#pragma once

// Buttons that stand for a command of the menus: a click triggers the
// action, and the button follows its enabled state, caption and hint.

class QAbstractButton;
class QAction;
class QPushButton;
class QWidget;

namespace vexmora {

// `showCaption`: the button shows the action's caption without its
// accelerator (the menu item keeps that); picture buttons only take it as
// their accessible name.
void BindButtonToAction(QAbstractButton* button, QAction* action, bool showCaption);
// Only the enabled state, caption and hint: a button that opens a menu of commands.
void FollowAction(QAbstractButton* button, QAction* action, bool showCaption);

QPushButton* MakeActionButton(QAction* action, const char* objectName, QWidget* parent);

}  // namespace vexmora
