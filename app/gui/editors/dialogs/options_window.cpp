/*
 * Shows the program settings on two pages and saves them along two separate paths. General choices
 * are gathered from the pages and written when OK is pressed, while the folders are handled in
 * done(), which accept() and reject() both go through. A snapshot folder picked with its button is
 * written at once, without waiting for either. All paths work on m_settings, the window's own
 * copy, which the opener reads after closing.
 */
#include "app/gui/editors/dialogs/options_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "profiles/language_texts.h"
#include "profiles/program_options.h"
#include "app/gui/editors/controls/folder_field.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/pages/options_window_pages.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/editors/controls/text_fitting.h"

namespace vexmora {

namespace {

// The widest caption line: with a choice box or a folder field beside it the
// window stays within a small screen.
constexpr int CaptionWidthLimit = 380;

}  // namespace

OptionsWindow::OptionsWindow(const TProgramSettings& current, int32_t processorCount, std::string settingsFile,
                             QWidget* parent)
    : QDialog(parent), m_settings(current), m_settingsFile(std::move(settingsFile)) {
  setObjectName(QStringLiteral("frmMainSet"));
  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("pgcOptions"));
  cpu = new CpuPage(processorCount, pages);
  general = new GeneralPage(pages);
  pages->addTab(cpu, QString());
  pages->addTab(general, QString());
  btnOK = new QPushButton(this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addLayout(buttons);

  UpdateLanguage();
  // The pages are filled before the signals below are connected, so loading cannot set off
  // TakeSnapshotFolder.
  cpu->Load(m_settings);
  general->Load(m_settings);
  pages->setCurrentWidget(cpu);
  connect(btnOK, &QPushButton::clicked, this, &OptionsWindow::Ok);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(general->edSnapshot, &FolderField::folderChosen, this, &OptionsWindow::TakeSnapshotFolder);
}

void OptionsWindow::ShowGeneralPage() { pages->setCurrentWidget(general); }

void OptionsWindow::UpdateLanguage() {
  const TOptionsTexts& texts = LanguageTexts().Options;
  setWindowTitle(ToQString(texts.Title));
  // The tabs are looked up by their page, so the captions stay right if the tab order changes.
  pages->setTabText(pages->indexOf(cpu), ToQString(texts.CPU));
  pages->setTabText(pages->indexOf(general), ToQString(texts.General));
  btnOK->setText(ToQString(texts.OK));
  btnCancel->setText(ToQString(texts.Cancel));
  cpu->UpdateLanguage();
  general->UpdateLanguage();
  // Long translations break into lines instead of widening the window past
  // the screen.
  FitCaptionsToWidth(*this, CaptionWidthLimit);
}

void OptionsWindow::showEvent(QShowEvent* event) {
  UpdateLanguage();
  // The size taken before the captions were fitted would keep their width.
  adjustSize();
  QDialog::showEvent(event);
}

// The pages are stored into m_settings before the keys are written from it. accept() then leads to
// done(), which deals with the folders.
void OptionsWindow::Ok() {
  cpu->Store(m_settings);
  general->Store(m_settings);
  m_okPressed = true;
  WriteOptionsKeys(m_settingsFile, m_settings);
  accept();
}

// Takes effect on choosing, so the folder stays in the settings file even if the window is
// cancelled afterwards.
void OptionsWindow::TakeSnapshotFolder(const QString& folder) {
  m_settings.ImgOPP = folder.toStdString();
  WriteSettingString(m_settingsFile, settings_key::ImgOPP, m_settings.ImgOPP);
}

// Every return that skips QDialog::done keeps the window open, for OK and Cancel alike. The
// folders are read from the fields, so a path that was typed counts as well.
void OptionsWindow::done(int result) {
  const TDialogTexts& texts = LanguageTexts().Dialog;
  switch (ApplyOptionsFolders(m_settingsFile, general->edOutPath->Folder().toStdString(),
                              general->edSnapshot->Folder().toStdString(), m_settings)) {
    case TOptionsFolderProblem::OutputFolder:
      ShowMessage(this, TMessageKind::Error, ToQString(texts.CaptionError), ToQString(texts.InvalidDir));
      // The General page has to be in front before the focus is set, since a field on a hidden tab
      // cannot show it.
      ShowGeneralPage();
      general->edOutPath->setFocus();
      return;
    case TOptionsFolderProblem::SnapshotFolder:
      ShowMessage(this, TMessageKind::Error, ToQString(texts.CaptionError), ToQString(texts.InvalidSnapshotDir));
      ShowGeneralPage();
      general->edSnapshot->setFocus();
      return;
    case TOptionsFolderProblem::None:
      break;
  }
  QDialog::done(result);
}

}  // namespace vexmora
