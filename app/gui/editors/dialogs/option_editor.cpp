/*
 * Builds and drives a dialog that edits one output entry, either with all its pages at once or as
 * a two-step wizard. The entry given to InitOptions is kept in m_entry and spread over the
 * controls; SaveOptions gathers them into a separate entry, and Finish replaces m_entry only once
 * that result is accepted. The profile indexes of an entry refer to m_lists, so SetProfileLists
 * has to run before InitOptions. m_runMode and m_secondWizardPage hold the layout state, which
 * ApplyLayout turns into visible parts and a window height.
 */
#include "app/gui/editors/dialogs/option_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "probe/av_probe.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/folder_field.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/option_binder.h"
#include "app/gui/editors/pages/option_editor_pages.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/editors/pages/trim_page.h"
#include "app/gui/editors/controls/widget_naming.h"

namespace vexmora {

namespace {

// Every other run mode gets the standard layout.
constexpr int WizardMode = 2;
// Heights in pixels that ApplyLayout aims for; it goes above them when the layout needs more.
constexpr int StandardHeight = 530;
constexpr int WizardPageOneHeight = 210;
constexpr int WizardPageTwoHeight = 440;

}  // namespace

// All widgets are created first, because the connections, UpdateLanguage and ApplyLayout use their
// pointers without a check.
OptionEditor::OptionEditor(TProfileTree& profiles, TFormatIcons icons, QWidget* parent)
    : QDialog(parent), m_profiles(profiles.Table()), m_icons(std::move(icons)), m_lists(profiles) {
  setObjectName(QStringLiteral("frmOption"));
  m_top = BuildTop();
  BuildPages();
  btnSaveAsDefault = Named(new QPushButton(this), "btnSaveAsDefault");
  btnBack = Named(new QPushButton(this), "btnBack");
  btnNext = Named(new QPushButton(this), "btnNext");
  btnOk = Named(new QPushButton(this), "btnOk");
  btnOk->setDefault(true);
  btnCancel = Named(new QPushButton(this), "btnCancel");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSaveAsDefault);
  buttons->addStretch();
  for (QPushButton* button : {btnBack, btnNext, btnOk, btnCancel}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_top);
  layout->addWidget(pgcOptions, 1);
  layout->addLayout(buttons);

  connect(cbxProfile1, &QComboBox::currentIndexChanged, this, &OptionEditor::OnGroupChosen);
  connect(cbxProfile2, &QComboBox::currentIndexChanged, this, &OptionEditor::OnProfileChosen);
  // The lists go out by reference, so the receiver works on the dialog's own m_lists; ShowLists
  // then brings the boxes in line.
  connect(btnSettings, &QPushButton::clicked, this, [this] { emit settingsRequested(m_lists); });
  m_lists.OnTreeChange = [this] { ShowLists(); };
  connect(edOutPath, &FolderField::folderChosen, this, &OptionEditor::outputFolderChosen);
  connect(pgcOptions, &QTabWidget::currentChanged, this, &OptionEditor::OnPageChanged);
  connect(btnSaveAsDefault, &QPushButton::clicked, this, &OptionEditor::SaveAsDefault);
  connect(btnNext, &QPushButton::clicked, this, &OptionEditor::Next);
  connect(btnBack, &QPushButton::clicked, this, &OptionEditor::Back);
  connect(btnOk, &QPushButton::clicked, this, &OptionEditor::Finish);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The enabling rules follow every box as it is clicked.
  for (QCheckBox* box : findChildren<QCheckBox*>())
    connect(box, &QCheckBox::toggled, this, [this] { ApplyEnablingRules(*this); });
  UpdateLanguage();
  pgcOptions->setCurrentWidget(tabTrim);
  // Trim, the first tab added, is already current, so setCurrentWidget emits no signal and the
  // page rule has to be run by hand.
  OnPageChanged();
  resize(620, StandardHeight);
  ApplyLayout();
}

// The three rows share one parent widget so that ApplyLayout can hide them together on wizard page
// two.
QWidget* OptionEditor::BuildTop() {
  auto* top = Named(new QWidget(this), "pnlTop");
  lblInputfile = Named(new QLabel(top), "lblInputfile");
  edtInputFile = Named(new QLineEdit(top), "edtInputFile");
  // Display only: SaveOptions takes the name from m_entry, not from this field.
  edtInputFile->setReadOnly(true);
  blblProfile = Named(new QLabel(top), "blblProfile");
  cbxProfile1 = Named(new QComboBox(top), "cbxProfile1");
  cbxProfile2 = Named(new QComboBox(top), "cbxProfile2");
  cbxProfile2->setMinimumContentsLength(24);
  btnSettings = Named(new QPushButton(top), "btnSettings");
  lblOutput = Named(new QLabel(top), "lblOutput");
  edOutPath = new FolderField(QStringLiteral("edOutPath"), QStringLiteral("btnOutPath"), top);
  lblInputfile->setBuddy(edtInputFile);
  blblProfile->setBuddy(cbxProfile1);
  lblOutput->setBuddy(edOutPath->button);
  auto* grid = new QGridLayout(top);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(lblInputfile, 0, 0);
  grid->addWidget(edtInputFile, 0, 1, 1, 3);
  grid->addWidget(blblProfile, 1, 0);
  grid->addWidget(cbxProfile1, 1, 1);
  grid->addWidget(cbxProfile2, 1, 2);
  grid->addWidget(btnSettings, 1, 3);
  grid->addWidget(lblOutput, 2, 0);
  grid->addWidget(edOutPath, 2, 1, 1, 3);
  grid->setColumnStretch(2, 1);
  return top;
}

// The tabs start without captions. UpdateLanguage fills them by position, so the order here is
// tied to the order of its title array.
void OptionEditor::BuildPages() {
  pgcOptions = Named(new QTabWidget(this), "pgcOptions");
  tabTrim = new TrimPage(pgcOptions);
  tabNorm = new NormPage(pgcOptions);
  tabCropPad = new CropPadPage(pgcOptions);
  tabFilter = new FilterPage(pgcOptions);
  tabAddTextImage = new TextImagePage(pgcOptions);
  tabOthers = new OthersPage(pgcOptions);
  tabFileInfo = new FileInfoPage(pgcOptions);
  for (QWidget* page : std::initializer_list<QWidget*>{tabTrim, tabNorm, tabCropPad, tabFilter, tabAddTextImage,
                                                       tabOthers, tabFileInfo})
    pgcOptions->addTab(page, QString());
}

void OptionEditor::UpdateLanguage() {
  const TOutputSettingsTexts& texts = LanguageTexts().OutputSettings;
  setWindowTitle(ToQString(texts.Title));
  lblInputfile->setText(ToQString(texts.Inputfile));
  blblProfile->setText(ToQString(texts.Profile));
  btnSettings->setText(ToQString(texts.Settings));
  lblOutput->setText(ToQString(texts.Output));
  edOutPath->SetDialogTitle(ToQString(LanguageTexts().Main.SelectOutputDialogTitle));
  btnSaveAsDefault->setText(ToQString(texts.SaveAsDefault));
  btnSaveAsDefault->setToolTip(ToQString(texts.DefaultHint));
  btnBack->setText(ToQString(texts.Back));
  btnNext->setText(ToQString(texts.Next));
  btnOk->setText(ToQString(texts.Finish));
  btnCancel->setText(ToQString(texts.Cancel));
  // A title's index is its tab's index: page 2 gets texts.CropPad because tabCropPad is added
  // third. A new tab needs its title at the same place, or the loop reads the wrong entry or runs
  // past the array.
  const std::string* pageTitles[] = {&texts.Trim,         &texts.Norm,  &texts.CropPad,  &texts.Filter,
                                     &texts.AddTextImage, &texts.Other, &texts.FileInfo};
  for (int page = 0; page < pgcOptions->count(); ++page)
    pgcOptions->setTabText(page, ToQString(*pageTitles[page]));
  tabTrim->UpdateLanguage();
  for (OptionPage* page : std::initializer_list<OptionPage*>{tabNorm, tabCropPad, tabFilter, tabAddTextImage,
                                                            tabOthers, tabFileInfo})
    page->UpdateLanguage();
  UpdateBoundCaptions(*this);
}

// Goes back to wizard page one, even when the mode stays the same.
void OptionEditor::SetRunMode(int runMode) {
  m_runMode = runMode;
  m_secondWizardPage = false;
  ApplyLayout();
}

void OptionEditor::ApplyLayout() {
  const bool wizard = m_runMode == WizardMode;
  lblOutput->setVisible(wizard);
  edOutPath->setVisible(wizard);
  btnNext->setVisible(wizard && !m_secondWizardPage);
  btnBack->setVisible(wizard && m_secondWizardPage);
  m_top->setVisible(!wizard || !m_secondWizardPage);
  pgcOptions->setVisible(!wizard || m_secondWizardPage);
  // Has to follow the visibility changes above, since the default button depends on whether the
  // tabs are shown.
  OnPageChanged();
  // Page one holds three lines; page two and the standard layout the pages.
  const int height = !wizard ? StandardHeight : m_secondWizardPage ? WizardPageTwoHeight : WizardPageOneHeight;
  // Recomputes the layout at once, so that minimumSizeHint counts the parts just shown or hidden.
  layout()->activate();
  // The width stays. On wizard page one a minimum height of 180 gives 210, while a minimum of 260
  // gives 260, so the rows are not squeezed.
  resize(width(), std::max(height, minimumSizeHint().height()));
}

void OptionEditor::Next() {
  m_secondWizardPage = true;
  ApplyLayout();
}

void OptionEditor::Back() {
  m_secondWizardPage = false;
  ApplyLayout();
}

bool OptionEditor::OnFirstWizardPage() const { return m_runMode == WizardMode && !m_secondWizardPage; }

void OptionEditor::SetProfileLists(const TProfileLists& lists) {
  m_lists.CopyFrom(lists);
  ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons);
}

void OptionEditor::ShowLists() { ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons); }

void OptionEditor::SetOutputFolder(const QString& folder) { edOutPath->SetFolder(folder); }

// A null probe empties the file information text; the Trim page is handed the pointer in either
// case.
void OptionEditor::SetAVProbe(TAVProbe* probe) {
  tabTrim->SetAVProbe(probe);
  tabFileInfo->mmoAVFileInfo->setPlainText(probe != nullptr ? ToQString(probe->GetFileInfoText()) : QString());
}

void OptionEditor::InitOptions(const TOutFileSet& entry) {
  m_entry = entry;
  edtInputFile->setText(ToQString(entry.FileName));
  // A profile index has a meaning only within its group, so it is not tried when the group index
  // is refused.
  if (m_lists.SelectGroup(entry.cbxProfile1ItemIndex)) m_lists.SelectProfile(entry.cbxProfile2ItemIndex);
  ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons);
  tabTrim->Restore(entry);
  LoadBoundControls(*this, entry);
  tabAddTextImage->SetFont(entry.TextFontDalog);
  // A check box that already had the loaded state emits no toggled signal, so the rules are
  // applied by hand once the values are in.
  ApplyEnablingRules(*this);
}

// Writes over an entry the caller has prepared. SaveAsDefault and Finish pass a copy of m_entry,
// so fields without a control keep their values.
void OptionEditor::SaveOptions(TOutFileSet& entry) const {
  entry.FileName = m_entry.FileName;
  entry.cbxProfile1ItemIndex = m_lists.GroupIndex();
  entry.cbxProfile2ItemIndex = m_lists.ProfileIndex();
  tabTrim->Store(entry);
  StoreBoundControls(*this, entry);
  entry.TextFontDalog = tabAddTextImage->Font();
}

void OptionEditor::OnGroupChosen(int index) {
  if (!m_lists.SelectGroup(index)) return;
  ShowProfiles(*cbxProfile2, m_lists, m_icons);
}

void OptionEditor::OnProfileChosen(int index) { m_lists.SelectProfile(index); }

// isVisibleTo also answers before the dialog itself is on screen, when isVisible would still be
// false; the constructor depends on that.
void OptionEditor::OnPageChanged() {
  const QWidget* page = pgcOptions->currentWidget();
  btnSaveAsDefault->setVisible(pgcOptions->isVisibleTo(this) && page != tabTrim && page != tabFileInfo);
}

// Works on a temporary entry: m_entry stays as it was, so a later Cancel still leaves the entry
// unedited.
void OptionEditor::SaveAsDefault() {
  TOutFileSet values = m_entry;
  SaveOptions(values);
  SaveAsDefaultOutFileSet(values);
}

void OptionEditor::Finish() {
  TOutFileSet edited = m_entry;
  SaveOptions(edited);
  // Calling an empty std::function throws, so without a check the reason is simply empty and the
  // edit is accepted.
  const std::string reason = FinishCheck ? FinishCheck(edited) : std::string();
  if (!reason.empty()) {
    ShowMessage(this, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError), ToQString(reason));
    return;
  }
  // Set before accept() so that Entry() already returns the new values when the dialog closes.
  m_entry = edited;
  accept();
}

void OptionEditor::showEvent(QShowEvent* event) {
  UpdateLanguage();
  ApplyEnablingRules(*this);
  edtInputFile->setText(ToQString(m_entry.FileName));
  QDialog::showEvent(event);
}

// Closing hides the dialog, so Finish and Cancel both pass through here and release the Trim page.
void OptionEditor::hideEvent(QHideEvent* event) {
  tabTrim->Release();
  QDialog::hideEvent(event);
}

}  // namespace vexmora
