/*
 * Creates the window's commands as QAction objects and puts those same objects into the popup
 * menus and the menu bar, so one change of text or enabled state shows wherever the command
 * appears. The constructor makes the actions and popup menus; FillMenuBar is a separate, later
 * step. Apply copies an enabling decision made elsewhere onto the actions, and UpdateLanguage
 * refills the captions. The after-conversion items exclude each other, and their position in
 * afterDone is the mode number passed in and out.
 */
#include "app/gui/main_actions.h"

#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "app/gui/artwork.h"
#include "app/gui/command_enabling.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

// The after-conversion items as the menu shows them.
constexpr std::array<const char*, 6> AfterDoneNames{"menuACDNoAction", "menuACDOpenOutputFolder",
                                                    "menuACDExit",     "menuACDShutDown",
                                                    "menuACDHibernate", "menuACDStandBy"};

}  // namespace

MainActions::MainActions(QWidget* window) : QObject(window), m_window(window) {
  addFiles = Make("menuAddFiles");
  addFiles->setShortcut(QKeySequence::Open);
  addFiles->setIcon(artwork::Icon(QString::fromLatin1(artwork::AddButton)));
  addFolder = Make("menuAddFolder");
  addFolder->setData(0);
  addFolderRecursive = Make("menuAddFolderRecursive");
  addFolderRecursive->setData(1);
  exit = Make("menuExit");
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  edit = Make("menuEdit");
  edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  edit->setIcon(artwork::Icon(QString::fromLatin1(artwork::EditButton)));
  remove = Make("menuRemove");
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  clear = Make("menuClear");
  up = Make("menuUp");
  down = Make("menuDown");
  rename = Make("menuRename");
  rename->setShortcut(QKeySequence(Qt::Key_F2));
  start = Make("menuStart");
  // Qt gives the main Return key and the keypad's Enter different codes, so both are listed.
  start->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  stopAll = Make("menuStopAll");
  stopSelected = Make("menuMainStopSelected");
  // A second action for the same command, used in the Stop button's menu. Apply and UpdateLanguage
  // must treat it like stopSelected, or the two would differ.
  stopSelectedButton = Make("menuStopSelected");
  pause = Make("menuPause");
  resume = Make("menuResume");
  openOutputFolder = Make("menuOpenOutputFolder");
  options = Make("menuOptions");
  options->setIcon(artwork::Icon(QString::fromLatin1(artwork::OptionsButton)));
  helpContent = Make("menuHelpContent");
  helpContent->setShortcut(QKeySequence::HelpContents);
  checkUpdates = Make("menuCheckUpdates");
  productPage = Make("menuProductPage");
  about = Make("menuAbout");

  m_afterDoneGroup = new QActionGroup(this);
  m_afterDoneGroup->setExclusive(true);
  // The index ties everything together: mode 3 takes the name menuACDShutDown, carries 3 as its
  // data and lands in afterDone[3].
  for (std::size_t mode = 0; mode < afterDone.size(); ++mode) {
    QAction* item = Make(AfterDoneNames[mode]);
    item->setCheckable(true);
    item->setData(static_cast<int>(mode));
    m_afterDoneGroup->addAction(item);
    // Qt emits triggered when the user picks the item, not on setChecked, so SetAfterConverterDone
    // announces no choice. The mode is captured by value because the loop variable is gone when
    // the signal comes.
    connect(item, &QAction::triggered, this, [this, mode] { emit afterConverterDoneChosen(static_cast<int>(mode)); });
    afterDone[mode] = item;
  }

  // The window owns the popup menus, while the actions in them belong to this object; a menu only
  // refers to them.
  m_addMenu = new QMenu(window);
  m_addMenu->setObjectName(QStringLiteral("pmAdd"));
  m_addMenu->addActions({addFiles, addFolder, addFolderRecursive});

  m_stopButtonMenu = new QMenu(window);
  m_stopButtonMenu->setObjectName(QStringLiteral("pmStop"));
  m_stopButtonMenu->addActions({stopAll, stopSelectedButton});

  m_listMenu = new QMenu(window);
  m_listMenu->setObjectName(QStringLiteral("pmList"));
  m_listMenu->addActions({addFiles, addFolder, addFolderRecursive});
  m_listMenu->addSeparator();
  m_listMenu->addActions({edit, remove, clear, up, down, rename});
  m_listMenu->addSeparator();
  m_listMenu->addAction(openOutputFolder);

  m_stopMenu = new QMenu(window);
  m_stopMenu->setObjectName(QStringLiteral("pmListStop"));
  m_stopMenu->addActions({stopAll, stopSelected});

  // Fills the captions of the actions; the menu bar titles are skipped because those menus do not
  // exist yet.
  UpdateLanguage();
}

// The new action belongs to this object and has no text yet; the constructor's UpdateLanguage call
// supplies it.
QAction* MainActions::Make(const char* objectName) {
  auto* action = new QAction(this);
  action->setObjectName(QString::fromLatin1(objectName));
  // The window carries the shortcuts, so they work wherever the focus is in it.
  m_window->addAction(action);
  return action;
}

// Call once: a second call would append another set of menus and move the member pointers to them.
// The menus start with empty titles, which the UpdateLanguage call at the end fills in.
void MainActions::FillMenuBar(QMenuBar* bar) {
  m_fileMenu = bar->addMenu(QString());
  m_fileMenu->setObjectName(QStringLiteral("menuFile"));
  m_fileMenu->addActions({addFiles, addFolder, addFolderRecursive});
  m_fileMenu->addSeparator();
  m_fileMenu->addAction(exit);

  m_editMenu = bar->addMenu(QString());
  m_editMenu->setObjectName(QStringLiteral("menuEditMenu"));
  m_editMenu->addActions({edit, remove, clear, up, down, rename});
  m_editMenu->addSeparator();
  m_editMenu->addAction(options);

  m_actionsMenu = bar->addMenu(QString());
  m_actionsMenu->setObjectName(QStringLiteral("menuActions"));
  m_actionsMenu->addActions({start, stopAll, stopSelected, pause, resume});
  m_actionsMenu->addSeparator();
  m_afterDoneMenu = m_actionsMenu->addMenu(QString());
  m_afterDoneMenu->setObjectName(QStringLiteral("menuAfterConversionDone"));
  for (QAction* item : afterDone) m_afterDoneMenu->addAction(item);

  m_helpMenu = bar->addMenu(QString());
  m_helpMenu->setObjectName(QStringLiteral("menuHelp"));
  m_helpMenu->addActions({helpContent, checkUpdates, productPage});
  m_helpMenu->addSeparator();
  m_helpMenu->addAction(about);
  UpdateLanguage();
}

// Commands not named here, such as exit, openOutputFolder, options and the help items, keep the
// enabled state they have.
void MainActions::Apply(const TEnabledCommands& enabled) {
  for (QAction* action : {addFiles, addFolder, addFolderRecursive}) action->setEnabled(enabled.Add);
  edit->setEnabled(enabled.Edit);
  start->setEnabled(enabled.Start);
  stopAll->setEnabled(enabled.Stop);
  stopSelected->setEnabled(enabled.StopSelected);
  stopSelectedButton->setEnabled(enabled.StopSelected);
  pause->setEnabled(enabled.Pause);
  resume->setEnabled(enabled.Resume);
  up->setEnabled(enabled.UpDown);
  down->setEnabled(enabled.UpDown);
  remove->setEnabled(enabled.Remove);
  rename->setEnabled(enabled.Rename);
  clear->setEnabled(enabled.Clear);
}

// A mode outside 0 to 5 leaves the checked item as it is. Negative values are ruled out before the
// cast, which would turn -1 into a huge index.
void MainActions::SetAfterConverterDone(int mode) {
  if (mode >= 0 && mode < static_cast<int>(afterDone.size())) afterDone[static_cast<std::size_t>(mode)]->setChecked(true);
}

int MainActions::AfterConverterDone() const {
  const QAction* checked = m_afterDoneGroup->checkedAction();
  // With no item checked, as before the first SetAfterConverterDone, the answer is 0, the mode of
  // the No Action item.
  return checked != nullptr ? checked->data().toInt() : 0;
}

// Works before and after FillMenuBar. Actions that get no setToolTip here, such as addFolder, show
// the tooltip Qt derives from their text.
void MainActions::UpdateLanguage() {
  const TMainTexts& main = LanguageTexts().Main;
  const THintTexts& hints = LanguageTexts().Hint;
  addFiles->setText(ToQString(main.Menu_File_AddFiles));
  addFiles->setToolTip(ToQString(hints.AddFilesHint));
  addFolder->setText(ToQString(main.Menu_File_AddFolder1));
  addFolderRecursive->setText(ToQString(main.Menu_File_AddFolder2));
  exit->setText(ToQString(main.Menu_File_Exit));
  edit->setText(ToQString(main.Menu_Edit_Edit));
  edit->setToolTip(ToQString(hints.EditHint));
  remove->setText(ToQString(main.Menu_Edit_Remove));
  remove->setToolTip(ToQString(hints.RemoveHint));
  clear->setText(ToQString(main.Menu_Edit_Clear));
  clear->setToolTip(ToQString(hints.ClearHint));
  up->setText(ToQString(main.Menu_Edit_Up));
  up->setToolTip(ToQString(hints.UpHint));
  down->setText(ToQString(main.Menu_Edit_Down));
  down->setToolTip(ToQString(hints.DownHint));
  rename->setText(ToQString(main.Menu_Edit_Rename));
  rename->setToolTip(ToQString(hints.RenameHint));
  start->setText(ToQString(main.Menu_Actions_Start));
  start->setToolTip(ToQString(hints.StartHint));
  stopAll->setText(ToQString(main.Menu_Actions_StopAll));
  stopAll->setToolTip(ToQString(hints.StopHint));
  stopSelected->setText(ToQString(main.Menu_Actions_StopSel));
  stopSelectedButton->setText(ToQString(main.Menu_Actions_StopSel));
  pause->setText(ToQString(main.Menu_Actions_Pause));
  pause->setToolTip(ToQString(hints.PauseHint));
  resume->setText(ToQString(main.Menu_Actions_Resume));
  resume->setToolTip(ToQString(hints.ResumeHint));
  openOutputFolder->setText(ToQString(main.Open_output_folder));
  openOutputFolder->setToolTip(ToQString(hints.OpenHint));
  options->setText(ToQString(LanguageTexts().Options.Title));
  options->setToolTip(ToQString(hints.OptionsHint));
  helpContent->setText(ToQString(main.Menu_Help_Content));
  checkUpdates->setText(ToQString(main.Menu_Help_Updates));
  productPage->setText(ToQString(main.Menu_Help_Page));
  about->setText(ToQString(main.Menu_Help_About));
  const TOptionsTexts& optionTexts = LanguageTexts().Options;
  // Must follow the order of AfterDoneNames: entry 4 is Hibernate because afterDone[4] is
  // menuACDHibernate.
  const std::array<const std::string*, 6> afterDoneTexts{&optionTexts.NoAction, &optionTexts.OpenFolder, &optionTexts.Exit,
                                                          &optionTexts.Shutdown, &optionTexts.Hibernate, &optionTexts.Standby};
  for (std::size_t mode = 0; mode < afterDone.size(); ++mode) afterDone[mode]->setText(ToQString(*afterDoneTexts[mode]));
  // FillMenuBar creates all five menus before it calls UpdateLanguage, so testing the first one is
  // enough.
  if (m_fileMenu != nullptr) {
    m_fileMenu->setTitle(ToQString(main.Menu_File));
    m_editMenu->setTitle(ToQString(main.Menu_Edit));
    m_actionsMenu->setTitle(ToQString(main.Menu_Actions));
    m_afterDoneMenu->setTitle(ToQString(LanguageTexts().Options.AfterConDone));
    m_helpMenu->setTitle(ToQString(main.Menu_Help));
  }
}

}  // namespace vexmora
