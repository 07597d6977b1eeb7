#pragma once

// The list panel: the conversion list (or the logo while it is empty), the
// Remove, Clear, Down, Up and Rename buttons, and the merge switch and kind.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTableView;

namespace vexmora {

class ConversionListModel;
class MainActions;

class ListPanel : public QWidget {
  Q_OBJECT

 public:
  ListPanel(ConversionListModel& model, MainActions& actions, QWidget* parent = nullptr);

  // The logo shows instead of the list while the list has no rows.
  void ShowLogo(bool show);
  bool LogoShown() const;
  // Standard or wizard mode: the logo picture of the mode.
  void SetWizardMode(bool wizard);
  void UpdateLanguage();

  QTableView* lvFiles;
  QLabel* imgLogo;
  QPushButton* btnRemove;
  QPushButton* btnClear;
  QPushButton* btnDown;
  QPushButton* btnUp;
  QPushButton* btnRename;
  QCheckBox* chkMergeAll;
  QComboBox* cbxMergeAll;

 signals:
  void backgroundPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowLogoPicture();

  QStackedLayout* m_stack;
  bool m_wizard = false;
};

}  // namespace vexmora
