#pragma once

// The banner at the top of the main window with the Add, Edit and Options
// picture buttons on it.

#include <QWidget>

class QMenu;

namespace vexmora {

class MainActions;
class PictureButton;

class TitlePanel : public QWidget {
  Q_OBJECT

 public:
  TitlePanel(MainActions& actions, QWidget* parent = nullptr);

  PictureButton* btnAdd;
  PictureButton* btnEdit;
  PictureButton* btnOptions;

 signals:
  // A mouse press on the banner itself (it hides the rename editor).
  void backgroundPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vexmora
