#pragma once

// What the user does to rows already in the list: selecting (the profile
// boxes follow the row), removing, clearing, moving, editing, renaming,
// another profile for the selected rows, merging, and the popup menu.

#include <QObject>
#include <vector>

class QModelIndex;
class QPoint;

namespace vexmora {

class MainWindow;
class RenameEditor;

class ListCommands : public QObject {
  Q_OBJECT

 public:
  explicit ListCommands(MainWindow& window);

  // Selected rows, top first; the merge row included.
  std::vector<int> SelectedRows() const;
  // The row the commands on one row act on: the current row when selected,
  // else the first selected; -1 without a selection.
  int CurrentRow() const;
  void SelectRow(int row);

  // The profile boxes show the row's profile (the rows keep theirs).
  void ShowProfileOf(int row);
  // Hides the rename editor; what it holds is committed as on losing the focus.
  void HideRenameEditor();
  RenameEditor& Renamer() { return *m_renamer; }

 signals:
  // The per-file editor opens here; the preview follows the selected file.
  void editRequested(int row);
  void previewRequested(int row);  // -1: stop the preview

 private:
  void OnSelectionChanged();
  void OnGroupShown(int index);
  void OnProfileShown(int index);
  void OnProfileChosen();
  void Remove();
  void Clear();
  void Edit();
  void Rename();
  void CommitRename(bool keepOpen);
  void Move(bool up);
  void OnMergeSwitched(bool on);
  void OnMergeKindChosen(int kind);
  void ShowPopup(const QPoint& position);

  MainWindow& m_main;
  RenameEditor* m_renamer;
  // The boxes show another profile than at the last choice of the user.
  bool m_profileShownSinceChoice = false;
};

}  // namespace vexmora
