#include "app/gui/run_commands.h"

#include <QApplication>
#include <QTableView>

#include "app/core/app_core.h"
#include "app/gui/core_events.h"
#include "app/gui/desktop_notifier.h"
#include "app/gui/finished_window.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/output_folder_control.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/run_panel.h"
#include "profiles/language_texts.h"
#include "profiles/program_settings.h"

namespace vexmora {

RunCommands::RunCommands(MainWindow& window, CoreEvents& events) : QObject(&window), m_main(window) {
  MainActions& actions = window.Actions();
  connect(actions.start, &QAction::triggered, this, &RunCommands::Start);
  connect(actions.pause, &QAction::triggered, this, &RunCommands::Pause);
  connect(actions.resume, &QAction::triggered, this, &RunCommands::Resume);
  connect(actions.stopAll, &QAction::triggered, this, &RunCommands::StopAll);
  connect(actions.stopSelected, &QAction::triggered, this, &RunCommands::StopSelected);
  connect(actions.stopSelectedButton, &QAction::triggered, this, &RunCommands::StopSelected);
  connect(&actions, &MainActions::afterConverterDoneChosen, this,
          [this](int mode) { m_main.Core().SetAfterConverterDone(mode); });
  // During a run the stop-selected items follow the pointer and the list.
  connect(&window.Run(), &RunPanel::stopButtonEntered, &window, &MainWindow::UpdateCommands);

  connect(&events, &CoreEvents::errorRaised, this,
          [this](const QString& text) { ShowMessage(&m_main, TMessageKind::Error, ProgramTitle(), text); });
  connect(&events, &CoreEvents::warningRaised, this,
          [this](const QString& text) { ShowMessage(&m_main, TMessageKind::Warning, ProgramTitle(), text); });
  connect(&events, &CoreEvents::endOfRunNotice, this, &RunCommands::ShowEndOfRunNotice);
}

void RunCommands::Start() {
  if (!m_main.Actions().start->isEnabled()) return;
  m_main.Editing().HideRenameEditor();
  if (!m_main.OutputFolder().CheckExists()) return;
  emit m_main.Editing().previewRequested(-1);
  m_main.Core().Start();
  m_main.UpdateCommands();
}

void RunCommands::Pause() {
  if (!m_main.Actions().pause->isEnabled()) return;
  m_main.Core().Pause();
  m_main.UpdateCommands();
}

void RunCommands::Resume() {
  if (!m_main.Actions().resume->isEnabled()) return;
  m_main.Core().Resume();
  m_main.UpdateCommands();
}

void RunCommands::StopAll() {
  if (!m_main.Actions().stopAll->isEnabled()) return;
  m_main.Core().StopAll();
  m_main.UpdateCommands();
}

void RunCommands::StopSelected() {
  m_main.UpdateCommands();
  if (!m_main.Actions().stopSelected->isEnabled()) return;
  for (const int row : m_main.Editing().SelectedRows())
    if (!m_main.Core().IsMergeRow(row)) m_main.Core().StopSelected(row);
  m_main.UpdateCommands();
}

void RunCommands::ShowEndOfRunNotice(const QStringList& finishedList, const QString& completionText) {
  NotifyInBackground(completionText.isEmpty() ? ToQString(LanguageTexts().Finished.Caption) : completionText);
  if (!finishedList.isEmpty()) {
    FinishedWindow window(finishedList, completionText, &m_main);
    window.exec();
    return;
  }
  ShowMessage(&m_main, TMessageKind::Information, ProgramTitle(), completionText);
}

void RunCommands::NotifyInBackground(const QString& text) {
  if (m_notifier == nullptr || m_main.isActiveWindow()) return;
  m_notifier->Notify(ProgramTitle(), text);
}

}  // namespace vexmora
