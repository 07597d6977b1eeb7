/*
 * Assembles the main window around the application core and keeps the two in step. The constructor
 * builds in a fixed order: events, list model and actions, then the panels, then the controllers
 * that work on them, and last the signal connections. Changes in the core arrive as CoreEvents
 * signals and lead to UpdateCommands, which gathers a fresh TCommandState, has EnabledCommands
 * decide, and passes the result to the actions and panels. Closing is refused while the core or an
 * add batch is at work, and the core is detached from the window before it goes.
 */
#include "app/gui/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/core/app_core.h"
#include "app/gui/action_binding.h"
#include "app/gui/batch_progress_display.h"
#include "app/gui/conversion_list_model.h"
#include "app/gui/core_events.h"
#include "app/gui/desktop_actions.h"
#include "app/gui/desktop_notifier.h"
#include "app/gui/editor_commands.h"
#include "app/gui/file_adding.h"
#include "app/gui/help_commands.h"
#include "app/gui/kept_list_control.h"
#include "app/gui/termination_requests.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/output_folder_control.h"
#include "app/gui/power_actions.h"
#include "app/gui/preview_control.h"
#include "app/gui/preview_panel.h"
#include "app/gui/realtime_control.h"
#include "app/gui/snapshot_control.h"
#include "app/gui/profile_panel.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/run_commands.h"
#include "app/gui/run_mode_dialog.h"
#include "app/gui/run_panel.h"
#include "app/gui/splash_window.h"
#include "app/gui/title_panel.h"
#include "profiles/language_texts.h"
#include "app/core/program_files.h"

namespace vexmora {

namespace {

// The list panel's height in standard mode; wizard mode gives it the profile panel's room too.
constexpr int StandardListHeight = 234;

}  // namespace

// Core and Files are dereferenced at once, so neither may be null. The members are initialized in
// the order the class declares them, which puts m_events before the model that is built from it.
MainWindow::MainWindow(const TMainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent),
      m_core(*setup.Core),
      m_files(*setup.Files),
      m_profileLists(setup.Files->Profiles().Tree()),
      m_windowStateFile(setup.WindowStateFile),
      m_runMode(setup.RunMode),
      m_events(new CoreEvents(this)),
      m_model(new ConversionListModel(*setup.Core, *m_events, this)),
      m_actions(new MainActions(this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(ProgramTitle());
  setMinimumSize(MinimumWidth, MinimumHeight);
  m_core.SetObserver(m_events);

  // The saved profile selection, when it names a profile.
  if (!m_profileLists.SelectGroup(m_files.Settings().profile1) ||
      !m_profileLists.SelectProfile(m_files.Settings().profile2))
    m_profileLists.SelectGroup(0);
  // Takes the indexes the lists ended up with, not the saved values. If the saved group exists but
  // its profile does not, the selection has already gone back to group 0.
  m_core.SetProfileSelection(m_profileLists.GroupIndex(), m_profileLists.ProfileIndex());

  // The panels must exist before the controllers below: some are handed m_previewPanel or a label
  // of m_run directly.
  BuildLayout();
  // A user-defined profile saved, renamed or deleted in the profile editor.
  m_profileLists.OnTreeChange = [this] {
    // The panel and the core both take their selection from m_profileLists, so they are refreshed
    // together.
    m_profile->ShowLists(m_profileLists);
    m_core.SetProfileSelection(m_profileLists.GroupIndex(), m_profileLists.ProfileIndex());
  };
  m_adding = new FileAdding(*this);
  m_editing = new ListCommands(*this);
  m_runs = new RunCommands(*this, *m_events);
  m_runs->SetNotifier(new DesktopNotifier(QDBusConnection::sessionBus(), this));
  // A PowerActions from the setup is used as it is and gets no new parent; the default one becomes
  // a child of the window.
  m_power = setup.Power != nullptr ? setup.Power : new LogindPowerActions(QDBusConnection::systemBus(), this);
  m_desktop = new DesktopActions(*this, *m_power, this);
  m_core.SetAfterConversionActions(m_desktop);
  m_outputFolder = new OutputFolderControl(*this);
  m_editors = new EditorCommands(*this);
  m_preview = new PreviewControl(*this, *m_previewPanel);
  m_snapshots = new SnapshotControl(*this, *m_previewPanel, *m_preview);
  m_realtime = new RealtimeControl(*this, *m_previewPanel);
  m_help = new HelpCommands(*this, setup.UpdateServer);
  m_termination = new TerminationRequests(*this);
  new BatchProgressDisplay(*this, *m_events, *m_run->lblBatchProgress);
  // Without a file the pointer stays null, so its users have to test it, as closeEvent does.
  if (!setup.KeptListFile.empty()) m_keptList = new KeptListControl(*this, *m_events, setup.KeptListFile);
  connect(m_snapshots, &SnapshotControl::optionsRequested, m_editors, [this] { m_editors->OpenOptions(true); });
  connect(m_editors, &EditorCommands::optionsTaken, m_realtime,
          [this] { m_realtime->ApplySetting(m_files.Settings().ShowRTPreview); });
  // Only marks the core's mode in the menu; afterConverterDoneChosen is not emitted.
  m_actions->SetAfterConverterDone(m_core.AfterConversionDoneMode());
  ConnectCommands();
  setAcceptDrops(true);
  RestoreWindowState();
  // Brings the commands in line with the core once, without waiting for a first event.
  UpdateCommands();
}

MainWindow::~MainWindow() {
  // The player stops before the display it draws into goes with the panels.
  delete m_preview;
  m_preview = nullptr;
  // No notice or action may reach a window being taken apart.
  m_core.SetObserver(nullptr);
  // An accepted close has already done this; here it covers a window destroyed without one.
  m_core.SetAfterConversionActions(nullptr);
}

// Stacks the title, the list with the preview beside it, and a bottom row with the profile and run
// panels. The middle row has the stretch, so it takes the spare height.
void MainWindow::BuildLayout() {
  m_actions->FillMenuBar(menuBar());
  // The menu bar receives its own mouse presses, so mousePressEvent would not see them;
  // eventFilter does.
  menuBar()->installEventFilter(this);
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("pnlMain"));
  m_title = new TitlePanel(*m_actions, central);
  m_profile = new ProfilePanel(central);
  m_profile->ShowLists(m_profileLists);
  m_list = new ListPanel(*m_model, *m_actions, central);
  m_run = new RunPanel(*m_actions, central);
  m_previewPanel = new PreviewPanel(central);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_profile, 1);
  // In wizard mode the profile panel is hidden: the run buttons keep their
  // size at the right instead of stretching across the window.
  bottom->addStretch();
  bottom->addWidget(m_run);
  m_run->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(2);
  layout->addWidget(m_title);
  auto* middle = new QHBoxLayout;
  middle->addWidget(m_list, 1);
  middle->addWidget(m_previewPanel);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  setCentralWidget(central);
}

// UpdateCommands works everything out anew on each call, so the order of these signals, or several
// in a row, does not matter.
void MainWindow::ConnectCommands() {
  for (auto rowsChanged : {&CoreEvents::rowInserted, &CoreEvents::rowRemoved})
    connect(m_events, rowsChanged, this, &MainWindow::UpdateCommands);
  connect(m_events, &CoreEvents::listReset, this, &MainWindow::UpdateCommands);
  connect(m_events, &CoreEvents::stateChanged, this, &MainWindow::UpdateCommands);
  // The steps after a run or merge keep the commands off until the last one is done.
  connect(m_events, &CoreEvents::runCycleOver, this, &MainWindow::UpdateCommands);
  connect(m_list, &ListPanel::selectionChanged, this, &MainWindow::UpdateCommands);
  // Goes through close, so closeEvent can refuse the Exit command like any other way of closing.
  connect(m_actions->exit, &QAction::triggered, this, &QWidget::close);
  connect(m_actions->about, &QAction::triggered, this, [this] { SplashWindow::ShowAbout(this); });
}

// A value other than WizardMode becomes StandardMode. While the window is hidden the mode is only
// stored, and showEvent applies it.
void MainWindow::SetRunMode(int runMode) {
  m_runMode = runMode == WizardMode ? WizardMode : StandardMode;
  if (isVisible()) ApplyRunModeLayout();
}

void MainWindow::ApplyRunModeLayout() {
  const bool wizard = m_runMode == WizardMode;
  m_list->SetWizardMode(wizard);
  m_profile->setVisible(!wizard);
  m_list->setMinimumHeight(wizard ? 0 : StandardListHeight);
}

// Reads the selection from m_list, so the panels must be built; UpdateCommands checks that before
// it calls.
TCommandState MainWindow::CommandState() const {
  TCommandState state;
  state.Rows = m_core.RowCount();
  state.FileRows = m_core.FileRowCount();
  for (const int row : m_list->SelectedRows()) {
    ++state.SelectedRows;
    if (m_core.IsMergeRow(row)) state.MergeRowSelected = true;
  }
  state.Converting = m_core.Converting();
  state.Merging = m_core.Merging();
  state.Paused = m_core.Paused();
  // True when the core is busy with neither a conversion nor a merge, as in the steps after a run.
  // During a conversion Busy may be true too, but Converting makes this false.
  state.StepsPending = m_core.Busy() && !state.Converting && !state.Merging;
  state.AddingFiles = m_adding != nullptr && m_adding->Running();
  state.MergeOn = m_core.MergeOn();
  state.MergeInputs = m_core.MergeKind() == MergeInputFiles;
  return state;
}

void MainWindow::UpdateCommands() {
  if (m_list == nullptr) return;
  const TEnabledCommands enabled = EnabledCommands(CommandState());
  m_actions->Apply(enabled);
  m_list->EnableMerge(enabled.Merge);
  // The core switches merging off by itself when one file row is left.
  m_list->ShowMergeOn(m_core.MergeOn());
  // Tied to Busy and not just Converting, so the profile and output path stay locked through the
  // steps after a run as well.
  m_profile->cbxProfile1->setEnabled(!m_core.Busy());
  m_profile->cbxProfile2->setEnabled(!m_core.Busy());
  m_profile->btnOutPath->setEnabled(!m_core.Busy());
  setAcceptDrops(enabled.AcceptDrops);
  m_list->ShowLogo(m_core.RowCount() == 0);
}

void MainWindow::UpdateLanguage() {
  // A language file without the File menu's text leaves the window as designed.
  if (LanguageTexts().Main.Menu_File.empty()) return;
  m_actions->UpdateLanguage();
  m_profile->UpdateLanguage();
  m_list->UpdateLanguage();
  m_model->UpdateLanguage();
  m_previewPanel->UpdateLanguage();
}

// Applies the layout on each show, since SetRunMode may have changed the mode while the window was
// hidden.
void MainWindow::showEvent(QShowEvent* event) {
  UpdateLanguage();
  ApplyRunModeLayout();
  QMainWindow::showEvent(event);
  raise();
  activateWindow();
}

// Has three outcomes: refused with a message during a conversion or merge, refused silently during
// an add batch or the steps after a run, or accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
  // The profile selection is kept on every request, also a refused one.
  m_files.SaveProfileSelection(m_profile->cbxProfile1->currentIndex(), m_profile->cbxProfile2->currentIndex());
  if (m_core.Converting() || m_core.Merging()) {
    event->ignore();
    ShowMessage(this, TMessageKind::Warning, ToQString(LanguageTexts().Dialog.Exit),
                ToQString(LanguageTexts().Dialog.BeforeExit));
    return;
  }
  // Conversions and merges have returned above, so Busy here means other work of the core.
  if (m_adding->Running() || m_core.Busy()) {
    // An add batch or the steps after a run are still working on the list.
    event->ignore();
    return;
  }
  SaveWindowState();
  // Runs while the core still reports to the window; the observer is taken away only afterwards.
  if (m_keptList != nullptr) m_keptList->ProgramEnding();
  m_core.SetObserver(nullptr);
  m_core.SetAfterConversionActions(nullptr);
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) UpdateLanguage();
  QMainWindow::changeEvent(event);
}

// Decides from the current state. A drag that is not accepted here gets no drop.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && EnabledCommands(CommandState()).AcceptDrops) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  // Addresses that are not local files are skipped: two files and a web link give two paths.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  // Asked again because the state can change between the drag's entry and the drop.
  if (paths.isEmpty() || !EnabledCommands(CommandState()).AcceptDrops) return;
  event->acceptProposedAction();
  // The batch shows its own window; let the drop finish first.
  QMetaObject::invokeMethod(this, [this, paths] { m_adding->AddDropped(paths); }, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A press on the menu bar ends a rename as one on the window does.
  if (watched == menuBar() && event->type() == QEvent::MouseButtonPress && m_editing != nullptr)
    m_editing->HideRenameEditor();
  // The press is only observed, not consumed, so the menu still opens. The null test above is
  // needed because the filter is installed before m_editing is created.
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  m_editing->HideRenameEditor();
  QMainWindow::mousePressEvent(event);
}

void MainWindow::SaveWindowState() const {
  if (m_windowStateFile.empty()) return;
  QSettings state(QString::fromStdString(m_windowStateFile), QSettings::IniFormat);
  state.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
}

void MainWindow::RestoreWindowState() {
  if (!m_windowStateFile.empty()) {
    const QSettings state(QString::fromStdString(m_windowStateFile), QSettings::IniFormat);
    // A missing entry yields an empty array, which restoreGeometry rejects, so the first-start
    // size is used then too.
    if (restoreGeometry(state.value(QStringLiteral("Window/Geometry")).toByteArray())) return;
  }
  resize(FirstStartSize());
}

// Room for the list's columns and the preview beside them on a first start,
// within the screen.
QSize MainWindow::FirstStartSize() const {
  QSize size(1000, 620);
  if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableSize());
  // The minimum wins over the screen: with 800 x 480 available, 1000 x 620 shrinks to 800 x 480
  // and then grows to 800 x 487.
  return size.expandedTo(QSize(MinimumWidth, MinimumHeight));
}

}  // namespace vexmora
