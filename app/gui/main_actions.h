#pragma once

// Every command of the main window as one QAction, shared by the menu bar,
// the list's popup menus, the buttons and their drop-down menus, so that one
// enabling decision reaches every place the command appears.

#include <QAction>
#include <QActionGroup>
#include <QObject>
#include <array>

class QMenu;
class QMenuBar;
class QWidget;

namespace vexmora {

struct TEnabledCommands;

class MainActions : public QObject {
  Q_OBJECT

 public:
  explicit MainActions(QWidget* window);

  // Builds the menu bar: File, Edit, Actions (with "After Conversion Done"), Help.
  void FillMenuBar(QMenuBar* bar);
  // The list's popup menu outside runs, and the stop menu that replaces it during them.
  QMenu* ListMenu() const { return m_listMenu; }
  QMenu* StopMenu() const { return m_stopMenu; }
  // The drop-down menus of the Add and Stop buttons.
  QMenu* AddMenu() const { return m_addMenu; }
  QMenu* StopButtonMenu() const { return m_stopButtonMenu; }

  void Apply(const TEnabledCommands& enabled);
  // Checks exactly the after-conversion item `mode` (0-5).
  void SetAfterConverterDone(int mode);
  int AfterConverterDone() const;
  // Re-reads every caption and hint from the language texts.
  void UpdateLanguage();

  QAction* addFiles;
  QAction* addFolder;             // without subfolders
  QAction* addFolderRecursive;    // with subfolders
  QAction* exit;
  QAction* edit;
  QAction* remove;
  QAction* clear;
  QAction* up;
  QAction* down;
  QAction* rename;
  QAction* start;
  QAction* stopAll;               // main menu and the Stop button's menu
  QAction* stopSelected;          // main menu: menuMainStopSelected
  QAction* stopSelectedButton;    // the Stop button's menu: menuStopSelected
  QAction* pause;
  QAction* resume;
  QAction* openOutputFolder;
  QAction* options;
  QAction* helpContent;
  QAction* checkUpdates;
  QAction* productPage;
  QAction* about;
  std::array<QAction*, 6> afterDone{};  // No Action ... Stand By, tags 0-5

 signals:
  void afterConverterDoneChosen(int mode);

 private:
  QAction* Make(const char* objectName);

  QWidget* m_window;
  QActionGroup* m_afterDoneGroup;
  QMenu* m_fileMenu = nullptr;
  QMenu* m_editMenu = nullptr;
  QMenu* m_actionsMenu = nullptr;
  QMenu* m_afterDoneMenu = nullptr;
  QMenu* m_helpMenu = nullptr;
  QMenu* m_listMenu;
  QMenu* m_stopMenu;
  QMenu* m_addMenu;
  QMenu* m_stopButtonMenu;
};

}  // namespace vexmora
