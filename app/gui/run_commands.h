#pragma once

// Runs and merges on screen: Start, Pause, Resume, Stop All, Stop Selected,
// the after-conversion menu, the task warnings, the end-of-run notice, and a
// desktop notification when a run ends while the window is in the background.

#include <QObject>
#include <QStringList>

namespace vexmora {

class MainWindow;
class CoreEvents;
class DesktopNotifier;

class RunCommands : public QObject {
  Q_OBJECT

 public:
  RunCommands(MainWindow& window, CoreEvents& events);

  // Where run-end notifications go; null: none.
  void SetNotifier(DesktopNotifier* notifier) { m_notifier = notifier; }

 private:
  void Start();
  void Pause();
  void Resume();
  void StopAll();
  void StopSelected();
  void ShowEndOfRunNotice(const QStringList& finishedList, const QString& completionText);
  void NotifyInBackground(const QString& text);

  MainWindow& m_main;
  DesktopNotifier* m_notifier = nullptr;
};

}  // namespace vexmora
