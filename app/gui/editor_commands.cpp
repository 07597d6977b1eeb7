#include "app/gui/editor_commands.h"

#include "app/core/app_core.h"
#include "app/core/program_files.h"
#include "app/gui/list_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/profile_panel.h"
#include "profiles/ui/options_window.h"
#include "profiles/ui/qt_text.h"

namespace vexmora {

EditorCommands::EditorCommands(MainWindow& window) : QObject(&window), m_main(window) {
  connect(window.Actions().options, &QAction::triggered, this, [this] { OpenOptions(); });
}

void EditorCommands::OpenOptions(bool generalPage) {
  m_main.Editing().HideRenameEditor();
  TProgramFiles& files = m_main.Files();
  TProgramSettings current = files.Settings();
  current.VideoOPP = m_main.Core().OutputFolder();
  OptionsWindow options(current, files.Environment().ProcessorCount, files.SettingsFile(), &m_main);
  if (generalPage) options.ShowGeneralPage();
  options.exec();
  TAppCore& core = m_main.Core();
  files.TakeOptions(options.Settings(), core);
  m_main.Actions().SetAfterConverterDone(core.AfterConversionDoneMode());
  m_main.Profile().ShowOutputFolder(ToQString(core.OutputFolder()));
}

}  // namespace vexmora
