/*
 * Connects the main window with the options window, the option editor and the profile editor.
 * Signals of the window and a callback placed in the core lead here; values are copied into a
 * dialog, the dialog runs modally, and what it leaves goes to the core and the window's controls.
 * The option editor and the probe are shared by edits of listed rows and by the confirmation of
 * added files, so EditEntry sets both up for a run and releases them after it.
 */
#include "app/gui/editor_commands.h"

#include <QPushButton>
#include <functional>

#include "app/core/app_core.h"
#include "app/core/program_files.h"
#include "app/gui/artwork.h"
#include "app/gui/list_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/output_folder_control.h"
#include "app/gui/profile_panel.h"
#include "app/gui/run_mode_dialog.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/dialogs/option_editor.h"
#include "app/gui/editors/dialogs/options_window.h"
#include "app/gui/editors/dialogs/profile_editor.h"
#include "app/gui/editors/controls/qt_text.h"

namespace vexmora {

EditorCommands::EditorCommands(MainWindow& window) : QObject(&window), m_main(window), m_core(window.Core()) {
  connect(window.Actions().options, &QAction::triggered, this, [this] { OpenOptions(); });
  connect(&window.Editing(), &ListCommands::editRequested, this, &EditorCommands::Edit);
  connect(window.Profile().btnSettings, &QPushButton::clicked, this, &EditorCommands::OpenProfileEditor);
  // The callback captures this object, so it must be gone from the core before the object is; the
  // destructor clears it. The probe and the number the core passes are not used.
  window.Core().ConfirmNewEntry = [this](TOutFileSet& entry, TCustomAVProbe&, int) { return ConfirmNewEntry(entry); };
}

// Goes through the stored core reference, not m_main: as a child of the window this object can be
// deleted by QObject's destructor, when the MainWindow part no longer exists.
EditorCommands::~EditorCommands() { m_core.ConfirmNewEntry = nullptr; }

void EditorCommands::OpenOptions(bool generalPage) {
  m_main.Editing().HideRenameEditor();
  TProgramFiles& files = m_main.Files();
  TProgramSettings current = files.Settings();
  // The folder in use is the core's, so it replaces the stored one in the copy before the window
  // shows it.
  current.VideoOPP = m_main.Core().OutputFolder();
  OptionsWindow options(current, files.Environment().ProcessorCount, files.SettingsFile(), &m_main);
  if (generalPage) options.ShowGeneralPage();
  options.exec();
  TAppCore& core = m_main.Core();
  // The result of exec is not consulted: whatever Settings() holds is taken, however the window
  // was closed.
  files.TakeOptions(options.Settings(), core);
  m_main.Actions().SetAfterConverterDone(core.AfterConversionDoneMode());
  m_main.Profile().ShowOutputFolder(ToQString(core.OutputFolder()));
  emit optionsTaken();
}

OptionEditor& EditorCommands::Editor() {
  if (m_editor == nullptr) {
    m_editor = new OptionEditor(m_main.Files().Profiles().Tree(), &artwork::FormatIcon, &m_main);
    connect(m_editor, &OptionEditor::outputFolderChosen, this,
            [this](const QString& folder) { m_main.OutputFolder().Choose(folder); });
    // The lists are shown again even when the profile editor was closed without OK.
    connect(m_editor, &OptionEditor::settingsRequested, this, [this](TProfileLists& lists) {
      ShowProfileEditor(lists);
      m_editor->ShowLists();
    });
  }
  return *m_editor;
}

bool EditorCommands::EditEntry(const TOutFileSet& entry, int row) {
  // A file the probe cannot load ends the edit before a dialog appears, with the same false as a
  // cancelled edit.
  if (!m_probe.LoadFile(entry.FileName)) return false;
  OptionEditor& editor = Editor();
  editor.FinishCheck = [this, row](const TOutFileSet& edited) { return m_main.Core().CheckEntry(row, edited).Reason; };
  editor.SetRunMode(m_main.RunMode());
  editor.SetProfileLists(m_main.ProfileLists());
  editor.SetOutputFolder(ToQString(m_main.Core().OutputFolder()));
  editor.SetAVProbe(&m_probe);
  editor.InitOptions(entry);
  const bool finished = editor.exec() == QDialog::Accepted;
  // The editor lives on after this call, so the check bound to this row and the probe pointer are
  // withdrawn before the file is closed.
  editor.FinishCheck = nullptr;
  editor.SetAVProbe(nullptr);
  m_probe.CloseFile();
  return finished;
}

void EditorCommands::Edit(int row) {
  TAppCore& core = m_main.Core();
  // With 3 rows, 0 to 2 pass while -1 and 3 return at once. A busy core blocks editing altogether.
  if (row < 0 || row >= core.FileRowCount() || core.Busy()) return;
  if (!EditEntry(core.Entry(row), row)) return;
  const TEditResult result = core.ApplyEntry(row, Editor().Entry());
  if (!result.Done && !result.Reason.empty())
    ShowMessage(&m_main, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError),
                ToQString(result.Reason));
  m_main.Editing().SelectRow(row);
  m_main.Editing().ShowProfileOf(row);
  m_main.UpdateCommands();
}

bool EditorCommands::ShowProfileEditor(const TProfileLists& lists) {
  m_main.Editing().HideRenameEditor();
  ProfileEditor editor(m_main.Files().Profiles(), lists, &artwork::FormatIcon, &m_main);
  editor.exec();
  if (!editor.OkPressed()) return false;
  m_lastProfileGroup = editor.Lists().GroupIndex();
  m_lastProfileIndex = editor.Lists().ProfileIndex();
  return true;
}

void EditorCommands::OpenProfileEditor() {
  if (!ShowProfileEditor(m_main.ProfileLists())) return;
  // The edited profile becomes the main window's choice and, outside runs,
  // that of the selected rows, which are composed again with it.
  TProfileLists& lists = m_main.ProfileLists();
  // A profile index counts within its group, so the group is selected first; if that fails, the
  // profile index is not applied.
  if (lists.SelectGroup(m_lastProfileGroup)) lists.SelectProfile(m_lastProfileIndex);
  m_main.Profile().ShowLists(lists);
  TAppCore& core = m_main.Core();
  // The indices are read back from the lists, so the core gets what they really hold and not what
  // was asked for.
  core.SetProfileSelection(lists.GroupIndex(), lists.ProfileIndex());
  const std::vector<int> rows = m_main.Editing().SelectedRows();
  if (!rows.empty() && !core.Busy()) core.ChangeProfile(rows, lists.GroupIndex(), lists.ProfileIndex());
  m_main.UpdateCommands();
}

bool EditorCommands::ConfirmNewEntry(TOutFileSet& entry) {
  if (m_main.RunMode() != WizardMode) return true;
  if (!EditEntry(entry, -1)) return false;
  // The assignment below replaces the whole record, so the output name the entry arrived with is
  // carried across it.
  const std::string outputName = entry.OutputFileName;
  entry = Editor().Entry();
  entry.OutputFileName = outputName;
  return true;
}

}  // namespace vexmora
