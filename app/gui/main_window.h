#pragma once

// The main window: a thin view over the application core. It puts the
// panels together, keeps the commands' enabled state in line with the core
// (one widget-free decision), refuses to close during a run, and hands the
// commands to the controllers that carry them out.

#include <QMainWindow>
#include <memory>
#include <string>

#include "app/gui/command_enabling.h"
#include "profiles/profile_lists.h"

namespace vexmora {

class TAppCore;
class TProgramFiles;
class CoreEvents;
class ConversionListModel;
class MainActions;
class TitlePanel;
class ProfilePanel;
class ListPanel;
class RunPanel;
class FileAdding;
class ListCommands;
class RunCommands;
class OutputFolderControl;
class DesktopActions;
class PowerActions;
class EditorCommands;
class PreviewPanel;
class PreviewControl;
class SnapshotControl;
class RealtimeControl;
class HelpCommands;
class TerminationRequests;
class KeptListControl;

// What the window is made from: the core it shows, and the program's files
// (started: settings read, profiles loaded) where choices are stored.
struct TMainWindowSetup {
  TAppCore* Core = nullptr;
  TProgramFiles* Files = nullptr;
  int RunMode = 1;
  std::string WindowStateFile;  // size and position between starts; empty: not kept
  PowerActions* Power = nullptr;  // null: the session manager on the system bus
  std::string UpdateServer;       // the product's web server; empty: no automatic update check
  std::string KeptListFile;       // where the list is kept between runs; empty: not kept
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int MinimumWidth = 791;
  static constexpr int MinimumHeight = 487;

  explicit MainWindow(const TMainWindowSetup& setup, QWidget* parent = nullptr);
  ~MainWindow() override;

  TAppCore& Core() { return m_core; }
  MainActions& Actions() { return *m_actions; }
  TitlePanel& Title() { return *m_title; }
  ProfilePanel& Profile() { return *m_profile; }
  ListPanel& List() { return *m_list; }
  RunPanel& Run() { return *m_run; }
  FileAdding& Adding() { return *m_adding; }
  ListCommands& Editing() { return *m_editing; }
  RunCommands& Runs() { return *m_runs; }
  TProfileLists& ProfileLists() { return m_profileLists; }
  DesktopActions& Desktop() { return *m_desktop; }
  OutputFolderControl& OutputFolder() { return *m_outputFolder; }
  EditorCommands& Editors() { return *m_editors; }
  CoreEvents& Events() { return *m_events; }
  PreviewPanel& PreviewArea() { return *m_previewPanel; }
  PreviewControl& Preview() { return *m_preview; }
  SnapshotControl& Snapshots() { return *m_snapshots; }
  RealtimeControl& Realtime() { return *m_realtime; }
  HelpCommands& Help() { return *m_help; }
  // Null when the list is not kept.
  KeptListControl* KeptList() { return m_keptList; }

  // Standard (1) or wizard (2) layout, applied when the window is shown.
  void SetRunMode(int runMode);
  int RunMode() const { return m_runMode; }

  // The state the command decision is made from, and applying it.
  TCommandState CommandState() const;
  void UpdateCommands();
  // Re-applies every caption and hint.
  void UpdateLanguage();
  TProgramFiles& Files() { return m_files; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void ConnectCommands();
  void ApplyRunModeLayout();
  void SaveWindowState() const;
  void RestoreWindowState();
  QSize FirstStartSize() const;

  TAppCore& m_core;
  TProgramFiles& m_files;
  TProfileLists m_profileLists;
  std::string m_windowStateFile;
  int m_runMode = 1;

  CoreEvents* m_events;
  ConversionListModel* m_model;
  MainActions* m_actions;
  TitlePanel* m_title = nullptr;
  ProfilePanel* m_profile = nullptr;
  ListPanel* m_list = nullptr;
  RunPanel* m_run = nullptr;
  PreviewPanel* m_previewPanel = nullptr;
  FileAdding* m_adding = nullptr;
  ListCommands* m_editing = nullptr;
  RunCommands* m_runs = nullptr;
  OutputFolderControl* m_outputFolder = nullptr;
  PowerActions* m_power = nullptr;
  DesktopActions* m_desktop = nullptr;
  EditorCommands* m_editors = nullptr;
  PreviewControl* m_preview = nullptr;
  SnapshotControl* m_snapshots = nullptr;
  RealtimeControl* m_realtime = nullptr;
  HelpCommands* m_help = nullptr;
  TerminationRequests* m_termination = nullptr;
  KeptListControl* m_keptList = nullptr;
};

}  // namespace vexmora
