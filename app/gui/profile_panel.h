#pragma once

// The profile panel: the group and profile boxes with the format icons, the
// profile settings button, and the output folder with its browse and open
// buttons.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vexmora {

class TProfileLists;

class ProfilePanel : public QWidget {
  Q_OBJECT

 public:
  explicit ProfilePanel(QWidget* parent = nullptr);

  // Fills both boxes from the lists and selects what they select, without
  // change signals.
  void ShowLists(const TProfileLists& lists);
  void ShowProfiles(const TProfileLists& lists);
  void ShowOutputFolder(const QString& folder);
  void UpdateLanguage();

  QLabel* lblProfile;
  QComboBox* cbxProfile1;  // groups
  QComboBox* cbxProfile2;  // profiles of the selected group
  QPushButton* btnSettings;
  QLabel* lblOutput;
  QLineEdit* edOutPath;
  QToolButton* btnOutPath;  // browse
  QPushButton* btnOpen;

 signals:
  void backgroundPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vexmora
