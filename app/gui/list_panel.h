#pragma once

// The list panel: the conversion list (or the logo while it is empty), the
// Remove, Clear, Down, Up and Rename buttons, and the merge switch and kind.

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTableView;

namespace vexmora {

class ConversionListModel;
class MainActions;
class RenameEditor;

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

  // The selected rows in list order; the current row (-1: none).
  std::vector<int> SelectedRows() const;
  int CurrentRow() const;
  // Selects only `row`, shown.
  void SelectRow(int row);
  void ScrollToBottom();
  void FocusList();
  // The merge switch as the core has it, without telling anyone.
  void ShowMergeOn(bool on);
  void EnableMerge(bool enabled);
  // The output-name editor over the list.
  RenameEditor& Renamer() { return *m_renamer; }

  QPushButton* btnRemove;
  QPushButton* btnClear;
  QPushButton* btnDown;
  QPushButton* btnUp;
  QPushButton* btnRename;

 signals:
  void backgroundPressed();
  void selectionChanged();
  void rowDoubleClicked();
  // The list's menu, asked for over the list or the logo (global position).
  void menuRequested(const QPoint& position);
  void mergeSwitched(bool on);
  void mergeKindChosen(int kind);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowLogoPicture();

  QTableView* m_files;     // "lvFiles"
  QLabel* m_logo;          // "imgLogo"
  QCheckBox* m_mergeSwitch;  // "chkMergeAll"
  QComboBox* m_mergeKind;    // "cbxMergeAll"
  RenameEditor* m_renamer;
  QStackedLayout* m_stack;
  bool m_wizard = false;
};

}  // namespace vexmora
