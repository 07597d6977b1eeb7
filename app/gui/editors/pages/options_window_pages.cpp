/*
 * Builds the two pages of the options window and moves values between their controls and
 * TProgramSettings. Button ids and combo box positions stand for the stored numbers, so the order
 * in which items are added is part of the settings' meaning. Each constructor ends with
 * UpdateLanguage, which fills the combo boxes but leaves them without a selection; Load must
 * therefore run before Store. A later UpdateLanguage refills the boxes and keeps the chosen
 * position.
 */
#include "app/gui/editors/pages/options_window_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "profiles/language_texts.h"
#include "profiles/program_options.h"
#include "app/gui/editors/controls/folder_field.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/editors/controls/widget_naming.h"

namespace vexmora {

namespace {

// The snapshot formats; the sixth replaces the Windows-only HD Photo.
constexpr std::array<const char*, 6> ImageFormatNames{"BMP", "JPEG", "GIF", "PNG", "TIFF", "WEBP"};

}  // namespace

// m_processorCount is set in the initialiser list because UpdateLanguage, called at the end of the
// body, needs it to build the list of process counts.
CpuPage::CpuPage(int32_t processorCount, QWidget* parent) : QWidget(parent), m_processorCount(processorCount) {
  setObjectName(QStringLiteral("TabCPU"));
  rgThreadPriority = new QGroupBox(this);
  rgThreadPriority->setObjectName(QStringLiteral("rgThreadPriority"));
  priorities = new QButtonGroup(this);
  auto* priorityLayout = new QVBoxLayout(rgThreadPriority);
  for (int priority = 0; priority < 4; ++priority) {
    auto* button = new QRadioButton(rgThreadPriority);
    button->setObjectName(QStringLiteral("rbPriority%1").arg(priority));
    // The id is the number stored as ThreadPriority, so Load and Store need no translation table.
    priorities->addButton(button, priority);
    priorityLayout->addWidget(button);
  }
  lblProcesses = Named(new QLabel(this), "lblProcesses");
  ThreadMode = new QComboBox(this);
  ThreadMode->setObjectName(QStringLiteral("ThreadMode"));
  lblProcesses->setBuddy(ThreadMode);

  auto* processes = new QHBoxLayout;
  processes->addWidget(lblProcesses);
  processes->addWidget(ThreadMode);
  processes->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rgThreadPriority);
  layout->addLayout(processes);
  layout->addStretch();
  // Must come last, since it writes to the group, the four buttons, the label and the combo box.
  UpdateLanguage();
}

void CpuPage::Load(const TProgramSettings& settings) {
  // The stored count starts at 1 and the position at 0, so a count of 4 selects position 3.
  ThreadMode->setCurrentIndex(settings.ThreadCount - 1);
  // button() returns null for a number outside 0 to 3; the buttons then stay as they were.
  if (QAbstractButton* button = priorities->button(settings.ThreadPriority)) button->setChecked(true);
}

void CpuPage::Store(TProgramSettings& settings) const {
  // The reverse of Load: position 3 is stored as 4. With nothing selected the position is -1 and
  // the stored count would be 0, hence the need to load first.
  settings.ThreadCount = ThreadMode->currentIndex() + 1;
  // checkedId() is -1 while no button is checked, and the setting then keeps its value. A priority
  // the page has no button for thus survives Load and Store on a fresh page.
  settings.ThreadPriority = priorities->checkedId() < 0 ? settings.ThreadPriority : priorities->checkedId();
}

void CpuPage::UpdateLanguage() {
  const TOptionsTexts& texts = LanguageTexts().Options;
  rgThreadPriority->setTitle(ToQString(texts.Priority));
  // The texts stand in the order of the button ids, 0 to 3. The constructor made a button for
  // each, so the lookup below needs no null check.
  const std::array<const std::string*, 4> priorityTexts{&texts.idle, &texts.Lowest, &texts.Lower, &texts.Normal};
  for (int priority = 0; priority < 4; ++priority)
    priorities->button(priority)->setText(ToQString(*priorityTexts[static_cast<std::size_t>(priority)]));
  lblProcesses->setText(ToQString(texts.Processes));
  // Clearing the box loses its selection, and adding the first item selects that one, so the
  // position is saved here and put back after the refill. On the constructor's call it is -1,
  // which leaves the box without a selection.
  const int chosen = ThreadMode->currentIndex();
  ThreadMode->clear();
  // The items contain translated text, so the whole list is rebuilt. Restoring by position relies
  // on the list keeping its order from one language to the next.
  for (const std::string& item : ProcessesItems(m_processorCount, texts.Recommended))
    ThreadMode->addItem(ToQString(item));
  ThreadMode->setCurrentIndex(chosen);
}

GeneralPage::GeneralPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabGeneral"));
  chbwizardstyle = Named(new QCheckBox(this), "chbwizardstyle");
  chbRealTimePreview = Named(new QCheckBox(this), "chbRealTimePreview");
  lblAfterDone = Named(new QLabel(this), "lblAfterDone");
  cmbAfterConversionDone = new QComboBox(this);
  cmbAfterConversionDone->setObjectName(QStringLiteral("cmbAfterConversionDone"));
  lblAfterDone->setBuddy(cmbAfterConversionDone);

  gbOutput = new QGroupBox(this);
  gbOutput->setObjectName(QStringLiteral("gbOutput"));
  lblOutputAVFolder = Named(new QLabel(gbOutput), "lblOutputAVFolder");
  edOutPath = new FolderField(QStringLiteral("edOutPath"), QStringLiteral("btnOutPath"), gbOutput);
  lblSnapshotFolder = Named(new QLabel(gbOutput), "lblSnapshotFolder");
  edSnapshot = new FolderField(QStringLiteral("edSnapshot"), QStringLiteral("btnSnapshot"), gbOutput);
  // The label's keyboard shortcut moves the focus to the folder field's button.
  lblOutputAVFolder->setBuddy(edOutPath->button);
  lblSnapshotFolder->setBuddy(edSnapshot->button);
  auto* folders = new QFormLayout(gbOutput);
  folders->addRow(lblOutputAVFolder, edOutPath);
  folders->addRow(lblSnapshotFolder, edSnapshot);

  rgImageFormats = new QGroupBox(this);
  rgImageFormats->setObjectName(QStringLiteral("rgImageFormats"));
  imageFormats = new QButtonGroup(this);
  auto* formatsLayout = new QHBoxLayout(rgImageFormats);
  // The array index serves as button id and as the stored ImageFormats value, so 3 means PNG;
  // reordering the names would change what saved settings select. The captions are format names
  // that need no translation, which is why UpdateLanguage leaves them alone.
  for (std::size_t format = 0; format < ImageFormatNames.size(); ++format) {
    auto* button = new QRadioButton(QString::fromLatin1(ImageFormatNames[format]), rgImageFormats);
    button->setObjectName(QStringLiteral("rbImageFormat%1").arg(format));
    imageFormats->addButton(button, static_cast<int>(format));
    formatsLayout->addWidget(button);
  }
  chbCheckNewVer = Named(new QCheckBox(this), "chbCheckNewVer");
  chbKeepList = Named(new QCheckBox(this), "chbKeepList");

  auto* afterDone = new QHBoxLayout;
  afterDone->addWidget(lblAfterDone);
  afterDone->addWidget(cmbAfterConversionDone);
  afterDone->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chbwizardstyle);
  layout->addWidget(chbRealTimePreview);
  layout->addLayout(afterDone);
  layout->addWidget(gbOutput);
  layout->addWidget(rgImageFormats);
  layout->addWidget(chbCheckNewVer);
  layout->addWidget(chbKeepList);
  layout->addStretch();
  // Called once all controls exist; it also gives the after-done box its items, without which Load
  // could not select one.
  UpdateLanguage();
}

void GeneralPage::Load(const TProgramSettings& settings) {
  chbwizardstyle->setChecked(settings.ShowRunMode);
  chbRealTimePreview->setChecked(settings.ShowRTPreview);
  // AfterDone is stored as the position itself, with no offset, unlike ThreadCount on the other
  // page.
  cmbAfterConversionDone->setCurrentIndex(settings.AfterDone);
  edOutPath->SetFolder(ToQString(settings.VideoOPP));
  edSnapshot->SetFolder(ToQString(settings.ImgOPP));
  // A stored number outside 0 to 5 has no button and leaves the group unchanged.
  if (QAbstractButton* button = imageFormats->button(settings.ImageFormats)) button->setChecked(true);
  chbCheckNewVer->setChecked(settings.AutoCheckNewVer);
  chbKeepList->setChecked(settings.KeepList);
}

void GeneralPage::Store(TProgramSettings& settings) const {
  settings.ShowRunMode = chbwizardstyle->isChecked();
  settings.ShowRTPreview = chbRealTimePreview->isChecked();
  settings.AfterDone = cmbAfterConversionDone->currentIndex();
  // With no format checked the id is -1, which must not overwrite the stored format.
  if (imageFormats->checkedId() >= 0) settings.ImageFormats = imageFormats->checkedId();
  settings.AutoCheckNewVer = chbCheckNewVer->isChecked();
  settings.KeepList = chbKeepList->isChecked();
}

void GeneralPage::UpdateLanguage() {
  const TOptionsTexts& texts = LanguageTexts().Options;
  const TMainTexts& main = LanguageTexts().Main;
  chbwizardstyle->setText(ToQString(texts.ShowRunningMode));
  chbRealTimePreview->setText(ToQString(texts.ShowRealtimePreview));
  lblAfterDone->setText(ToQString(texts.AfterConDone));
  // Saved because the refill below would otherwise leave the first action selected after a
  // language change.
  const int chosen = cmbAfterConversionDone->currentIndex();
  cmbAfterConversionDone->clear();
  // This order defines the numbers kept in AfterDone: 0 is no action, 3 shutdown, 5 standby.
  // Moving an entry would make existing settings trigger a different action, so a new one belongs
  // at the end.
  for (const std::string* text :
       {&texts.NoAction, &texts.OpenFolder, &texts.Exit, &texts.Shutdown, &texts.Hibernate, &texts.Standby})
    cmbAfterConversionDone->addItem(ToQString(*text));
  cmbAfterConversionDone->setCurrentIndex(chosen);
  gbOutput->setTitle(ToQString(texts.Output));
  lblOutputAVFolder->setText(ToQString(texts.OutputAVFolder));
  lblSnapshotFolder->setText(ToQString(texts.SnapshotFolder));
  // The folder dialogs' titles come from the main window's texts, not from the options texts used
  // for the rest of the page.
  edOutPath->SetDialogTitle(ToQString(main.SelectOutputDialogTitle));
  edSnapshot->SetDialogTitle(ToQString(main.SelectSnapShotDialogTitle));
  rgImageFormats->setTitle(ToQString(texts.SnapshotFormats));
  chbCheckNewVer->setText(ToQString(texts.CheckNewVer));
  chbKeepList->setText(ToQString(texts.KeepList));
}

}  // namespace vexmora
