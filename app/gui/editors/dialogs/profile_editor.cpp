/*
 * Shows the encoding choices of one profile at a time and writes the selected ones back into its
 * table cell. Choosing a group or profile moves the selection in m_lists; ShowProfile then takes
 * the current cell, sets which menu actions apply and has FillBoxes parse the cell into the boxes.
 * The way back runs from Selections through Validate to StoreSelections, which rebuilds the cell
 * and can also write the profile file. Saving under a new name, renaming and deleting change the
 * table and lists through helpers, after which the boxes are shown anew.
 */
#include "app/gui/editors/dialogs/profile_editor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "profiles/language_texts.h"
#include "profiles/profile_options.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/dialogs/naming_dialog.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/user_profiles.h"
#include "app/gui/editors/controls/widget_naming.h"

namespace vexmora {

namespace {

// The minimum length keeps a box readable while it is empty or holds only short items.
QComboBox* ChoiceBox(const char* name, QWidget* parent) {
  auto* box = Named(new QComboBox(parent), name);
  box->setMinimumContentsLength(10);
  return box;
}

// Clearing first also drops the selection and any typed text, so a box starts afresh for each
// profile.
void Fill(QComboBox& box, const std::vector<std::string>& items) {
  box.clear();
  for (const std::string& item : items) box.addItem(ToQString(item));
}

// Selects the first item, then the one equal to `stored` (ignoring case when asked).
void SelectStored(QComboBox& box, const std::string& stored, Qt::CaseSensitivity sensitivity) {
  // The first item is the fallback when the stored text is not found; an empty box gets -1, no
  // selection.
  box.setCurrentIndex(box.count() > 0 ? 0 : -1);
  // MatchFixedString compares whole texts and ignores case unless MatchCaseSensitive is added.
  // With items 64 and 128, a stored 128 selects index 1, while 12 matches nothing.
  const int found = box.findText(ToQString(stored), sensitivity == Qt::CaseSensitive
                                                        ? Qt::MatchFixedString | Qt::MatchCaseSensitive
                                                        : Qt::MatchFixedString);
  if (found >= 0) box.setCurrentIndex(found);
}

// Resolution and frame rate: a stored text that is no item still shows.
void ShowStoredText(QComboBox& box, const std::string& stored) {
  // Selecting an item first means that an empty stored text, or an unknown one in a box that
  // cannot be edited, still leaves a valid choice.
  box.setCurrentIndex(box.count() > 0 ? 0 : -1);
  if (stored.empty()) return;
  const int found = box.findText(ToQString(stored), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (found >= 0) box.setCurrentIndex(found);
  else if (box.isEditable()) box.setCurrentText(ToQString(stored));
}

}  // namespace

// The lists are filled before the boxes are connected, so the first fill does not run the
// handlers; the closing ShowProfile call loads the profile instead. BuildBoxes has to come first,
// as everything after it uses the widgets.
ProfileEditor::ProfileEditor(TProfileStore& store, const TProfileLists& lists, TFormatIcons icons, QWidget* parent)
    : QDialog(parent), m_store(store), m_lists(store.Tree()), m_icons(std::move(icons)) {
  setObjectName(QStringLiteral("frmSettings"));
  BuildBoxes();
  m_lists.CopyFrom(lists);
  ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons);
  connect(cbxProfile1, &QComboBox::currentIndexChanged, this, &ProfileEditor::OnGroupChosen);
  connect(cbxProfile2, &QComboBox::currentIndexChanged, this, &ProfileEditor::OnProfileChosen);
  connect(btnOK, &QPushButton::clicked, this, &ProfileEditor::Ok);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDefault, &QPushButton::clicked, this, &ProfileEditor::SaveAsDefault);
  connect(pupmenuSaveas, &QAction::triggered, this, &ProfileEditor::SaveAs);
  connect(pupmenuModify, &QAction::triggered, this, &ProfileEditor::Modify);
  connect(pupmenuDelete, &QAction::triggered, this, &ProfileEditor::Delete);
  UpdateLanguage();
  ShowProfile();
}

void ProfileEditor::BuildBoxes() {
  // Creates a label and records which text member belongs to it, so UpdateLanguage can translate
  // all of these labels in one loop. Labels made without this helper, such as the units fps, kbps
  // and Hz, keep their fixed text.
  auto label = [this](const char* name, std::string TSettingsTexts::* text, QWidget* parent) {
    auto* shown = Named(new QLabel(parent), name);
    m_labels.emplace_back(shown, text);
    return shown;
  };
  lblProfile = label("lblProfile", &TSettingsTexts::Profile, this);
  cbxProfile1 = ChoiceBox("cbxProfile1", this);
  cbxProfile2 = ChoiceBox("cbxProfile2", this);
  btnSaveAs = new QToolButton(this);
  btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
  // In this mode the button itself triggers the default action, set below to save as, and only its
  // arrow opens the menu.
  btnSaveAs->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(btnSaveAs);
  pupmenuSaveas = menu->addAction(QString());
  pupmenuSaveas->setObjectName(QStringLiteral("pupmenuSaveas"));
  pupmenuDelete = menu->addAction(QString());
  pupmenuDelete->setObjectName(QStringLiteral("pupmenuDelete"));
  pupmenuModify = menu->addAction(QString());
  pupmenuModify->setObjectName(QStringLiteral("pupmenuModify"));
  btnSaveAs->setMenu(menu);
  btnSaveAs->setDefaultAction(pupmenuSaveas);

  gbVideo = new QGroupBox(this);
  gbVideo->setObjectName(QStringLiteral("gbVideo"));
  cmbResolution = ChoiceBox("cmbResolution", gbVideo);
  cmbVEncoder = ChoiceBox("cmbVEncoder", gbVideo);
  cmbFrameRate = ChoiceBox("cmbFrameRate", gbVideo);
  cmbVBitRate = ChoiceBox("cmbVBitRate", gbVideo);
  auto* video = new QGridLayout(gbVideo);
  video->addWidget(label("lblResolution", &TSettingsTexts::Resolution, gbVideo), 0, 0);
  video->addWidget(cmbResolution, 0, 1);
  video->addWidget(label("lblVEncoder", &TSettingsTexts::Encoder, gbVideo), 1, 0);
  video->addWidget(cmbVEncoder, 1, 1);
  video->addWidget(label("lblFramRate", &TSettingsTexts::FrameRate, gbVideo), 2, 0);
  video->addWidget(cmbFrameRate, 2, 1);
  video->addWidget(new QLabel(QStringLiteral("fps"), gbVideo), 2, 2);
  // Bit rate and quality are two forms of the same setting. Each row is kept as a group of three
  // widgets, so FillBoxes can show one row and hide the other.
  m_bitRateRow = {label("lblVBitRate", &TSettingsTexts::BitRate, gbVideo), cmbVBitRate,
                  new QLabel(QStringLiteral("kbps"), gbVideo)};
  cmbQuality = ChoiceBox("cmbQuality", gbVideo);
  m_qualityRow = {label("lblQuality", &TSettingsTexts::Quality, gbVideo), cmbQuality,
                  label("lblQualityUnit", &TSettingsTexts::QualityUnit, gbVideo)};
  // Puts both rows into the grid, one widget per column: bit rate in row 3, quality in row 4. A
  // hidden row takes up no height, so the visible one closes the gap.
  for (int column = 0; column < 3; ++column) {
    video->addWidget(m_bitRateRow[static_cast<std::size_t>(column)], 3, column);
    video->addWidget(m_qualityRow[static_cast<std::size_t>(column)], 4, column);
  }

  gbAudio = new QGroupBox(this);
  gbAudio->setObjectName(QStringLiteral("gbAudio"));
  cmbSampleRate = ChoiceBox("cmbSampleRate", gbAudio);
  cmbAEncoder = ChoiceBox("cmbAEncoder", gbAudio);
  cmbChannel = ChoiceBox("cmbChannel", gbAudio);
  // The order matters: the channel count is the index plus one. FillBoxes and Selections both rely
  // on it, so stereo at index 1 stands for 2 channels.
  cmbChannel->addItems({QStringLiteral("1 channel Mono"), QStringLiteral("2 channels Stereo")});
  cmbABitRate = ChoiceBox("cmbABitRate", gbAudio);
  auto* audio = new QGridLayout(gbAudio);
  audio->addWidget(label("lblSampleRate", &TSettingsTexts::SampleRate, gbAudio), 0, 0);
  audio->addWidget(cmbSampleRate, 0, 1);
  audio->addWidget(new QLabel(QStringLiteral("Hz"), gbAudio), 0, 2);
  audio->addWidget(label("lblAEncoder", &TSettingsTexts::Encoder, gbAudio), 1, 0);
  audio->addWidget(cmbAEncoder, 1, 1);
  audio->addWidget(label("lblChannel", &TSettingsTexts::Channel, gbAudio), 2, 0);
  audio->addWidget(cmbChannel, 2, 1);
  audio->addWidget(label("lblABitRate", &TSettingsTexts::BitRate, gbAudio), 3, 0);
  audio->addWidget(cmbABitRate, 3, 1);
  audio->addWidget(new QLabel(QStringLiteral("kbps"), gbAudio), 3, 2);

  btnDefault = new QPushButton(this);
  btnDefault->setObjectName(QStringLiteral("btnDefault"));
  btnOK = new QPushButton(this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* top = new QHBoxLayout;
  top->addWidget(lblProfile);
  top->addWidget(cbxProfile1);
  top->addWidget(cbxProfile2, 1);
  top->addWidget(btnSaveAs);
  auto* groups = new QHBoxLayout;
  groups->addWidget(gbVideo);
  groups->addWidget(gbAudio);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(groups);
  layout->addLayout(buttons);
}

// Sets texts only and leaves the selections alone, so it can run again on every showing. Each
// recorded label reads its text through its stored member pointer.
void ProfileEditor::UpdateLanguage() {
  const TSettingsTexts& texts = LanguageTexts().Settings;
  setWindowTitle(ToQString(texts.Title));
  for (const auto& [label, text] : m_labels) label->setText(ToQString(texts.*text));
  gbVideo->setTitle(ToQString(texts.Video));
  gbAudio->setTitle(ToQString(texts.Audio));
  btnDefault->setText(ToQString(texts.Default));
  btnOK->setText(ToQString(texts.OK));
  btnCancel->setText(ToQString(texts.Cancel));
  pupmenuSaveas->setText(ToQString(texts.SaveAs));
  pupmenuDelete->setText(ToQString(texts.Menu_Delete));
  pupmenuModify->setText(ToQString(texts.Menu_Modify));
}

void ProfileEditor::showEvent(QShowEvent* event) {
  UpdateLanguage();
  QDialog::showEvent(event);
}

// The group's name is itself a translated text and is read on each call. The same string is
// compared with the section of a cell and used to find the group in the lists.
std::string ProfileEditor::UserGroup() const { return LanguageTexts().Main.Userdefined; }

// A refused index leaves the boxes as they are. Otherwise the profile box is refilled before
// ShowProfile reads the cell that is now current.
void ProfileEditor::OnGroupChosen(int index) {
  if (!m_lists.SelectGroup(index)) return;
  ShowProfiles(*cbxProfile2, m_lists, m_icons);
  ShowProfile();
}

void ProfileEditor::OnProfileChosen(int index) {
  if (m_lists.SelectProfile(index)) ShowProfile();
}

// Brings the actions and boxes in line with the current cell, and has to run after every change of
// selection. An empty cell turns off all three menu actions.
void ProfileEditor::ShowProfile() {
  const std::string cell = m_lists.CurrentCell();
  const bool userDefined = !cell.empty() && SplitProfileCell(cell).Section == UserGroup();
  // Filled only for a user-defined profile; Modify and Delete return at once while it is empty.
  m_curUserDifinedCaption = userDefined ? SplitProfileCell(cell).Key : std::string();
  pupmenuDelete->setEnabled(userDefined);
  pupmenuModify->setEnabled(userDefined);
  pupmenuSaveas->setEnabled(!cell.empty());
  // Free text depends on the chosen group rather than on the cell, so it is also allowed when the
  // user-defined group has no profile to show.
  FillBoxes(cell, m_lists.GroupIndex() == m_lists.FindGroup(UserGroup()));
}

// The cell is parsed twice: once for the items each box offers and once for the item that is
// selected. All boxes are filled before anything is selected, because filling clears the
// selection.
void ProfileEditor::FillBoxes(const std::string& cell, bool editableVideo) {
  const TProfileChoices choices = ParseProfileChoices(cell);
  const TProfileSelections stored = ParseProfileSelections(cell);
  // Set before the stored texts are shown, since ShowStoredText keeps an unlisted text only in an
  // editable box.
  cmbResolution->setEditable(editableVideo);
  cmbFrameRate->setEditable(editableVideo);
  Fill(*cmbResolution, choices.Resolutions);
  Fill(*cmbVEncoder, choices.VideoEncoders);
  Fill(*cmbFrameRate, choices.FrameRates);
  // The video bit rate list of a profile can hold quality steps instead of rates. The split fills
  // both boxes, and ByQuality decides which row is visible.
  const TRateChoices rates = SplitRateChoices(choices.VideoBitRates);
  Fill(*cmbVBitRate, rates.BitRates);
  Fill(*cmbQuality, rates.Qualities);
  for (QWidget* widget : m_bitRateRow) widget->setVisible(!rates.ByQuality());
  for (QWidget* widget : m_qualityRow) widget->setVisible(rates.ByQuality());
  Fill(*cmbSampleRate, choices.SampleRates);
  Fill(*cmbAEncoder, choices.AudioEncoders);
  Fill(*cmbABitRate, choices.AudioBitRates);
  ShowStoredText(*cmbResolution, stored.Resolution);
  ShowStoredText(*cmbFrameRate, stored.FrameRate);
  // Encoder names are matched without regard to case; the other stored values have to match
  // exactly.
  SelectStored(*cmbVEncoder, stored.VideoEncoder, Qt::CaseInsensitive);
  SelectStored(*cmbAEncoder, stored.AudioEncoder, Qt::CaseInsensitive);
  SelectStored(*cmbVBitRate, stored.VideoBitRate, Qt::CaseSensitive);
  // The quality box lists bare numbers, so the number is taken out of the stored rate first: a
  // quality of 23 is looked up as the text 23. A negative result is not turned into a number to
  // look up.
  const int32_t quality = QualityOf(stored.VideoBitRate);
  SelectStored(*cmbQuality, quality >= 0 ? std::to_string(quality) : std::string(), Qt::CaseSensitive);
  SelectStored(*cmbSampleRate, stored.SampleRate, Qt::CaseSensitive);
  SelectStored(*cmbABitRate, stored.AudioBitRate, Qt::CaseSensitive);
  // Counts start at 1 and indexes at 0: 2 channels select index 1. A count of 0 gives -1, no
  // selection, which Selections reads back as 0.
  cmbChannel->setCurrentIndex(stored.Channels - 1);
  // Validate reads this enabled state again to tell the check whether the profile has a video
  // part.
  gbVideo->setEnabled(choices.VideoEnabled());
}

// The reverse of FillBoxes: reads the boxes as shown, including text typed into the resolution and
// frame rate.
TProfileSelections ProfileEditor::Selections() const {
  TProfileSelections boxes;
  boxes.Resolution = cmbResolution->currentText().toStdString();
  boxes.VideoEncoder = cmbVEncoder->currentText().toStdString();
  boxes.FrameRate = cmbFrameRate->currentText().toStdString();
  // Items in the quality box mark a profile that works by quality. The box holds only the number,
  // so the prefix is put back in front to form the stored rate.
  boxes.VideoBitRate = cmbQuality->count() > 0 ? QualityPrefix + cmbQuality->currentText().toStdString()
                                               : cmbVBitRate->currentText().toStdString();
  boxes.SampleRate = cmbSampleRate->currentText().toStdString();
  boxes.AudioEncoder = cmbAEncoder->currentText().toStdString();
  boxes.Channels = cmbChannel->currentIndex() + 1;
  boxes.AudioBitRate = cmbABitRate->currentText().toStdString();
  return boxes;
}

// Checks the boxes without storing anything. On a problem the user gets a message and the focus
// goes to the resolution box if that is at fault, otherwise to the frame rate box.
bool ProfileEditor::Validate() {
  const TSelectionProblem problem = ValidateProfileSelections(Selections(), gbVideo->isEnabled());
  if (problem == TSelectionProblem::None) return true;
  ShowMessage(this, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError),
              ToQString(LanguageTexts().Dialog.InputWrong));
  (problem == TSelectionProblem::Resolution ? cmbResolution : cmbFrameRate)->setFocus();
  return false;
}

// Works on the current selection of m_lists, so the boxes must still show that same profile. An
// empty cell means there is nothing to store.
void ProfileEditor::StoreSelections(bool toFile) {
  const std::string cell = m_lists.CurrentCell();
  if (cell.empty()) return;
  const TProfileCell parts = SplitProfileCell(cell);
  // Starts from the existing cell and replaces only the selections, so the lists of offered
  // choices stay in the profile.
  const std::string profileString = ReplaceProfileSelections(cell, Selections());
  // The table is updated in both cases; section and key are carried over, so the profile keeps its
  // group and title.
  m_store.Table().SetCell(m_lists.GroupIndex(), m_lists.ProfileIndex(),
                          MakeProfileCell(parts.Section, parts.Key, profileString));
  if (toFile) m_store.WriteProfile(parts.Section, parts.Key, profileString);
}

// Stores into the table only and leaves the profile file untouched. Input that fails the check
// keeps the dialog open.
void ProfileEditor::Ok() {
  if (!Validate()) return;
  StoreSelections(false);
  m_okPressed = true;
  accept();
}

// Writes the profile file as well and leaves the dialog open. The table cell changes too, and a
// later Cancel does not undo it.
void ProfileEditor::SaveAsDefault() {
  if (Validate()) StoreSelections(true);
}

void ProfileEditor::SaveAs() {
  const std::string cell = m_lists.CurrentCell();
  if (cell.empty()) return;
  NamingDialog naming(NamingDialog::TMode::SaveAs, m_store, cell, this);
  naming.exec();
  // The save mode, not the result of exec(), tells whether a profile was written. Without one, the
  // table and lists need no change.
  if (naming.SaveMode() == smNothingSaved) return;
  EnterSavedUserProfile(m_store.Table(), m_lists, UserGroup(), naming.SaveMode(), naming.Profile());
  ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons);
  // Called directly because a box whose index does not change emits no signal, and the new cell
  // would then not be loaded.
  ShowProfile();
}

void ProfileEditor::Modify() {
  if (m_curUserDifinedCaption.empty()) return;
  NamingDialog naming(NamingDialog::TMode::Rename, m_store, m_lists.CurrentCell(), this);
  naming.exec();
  if (!naming.Modified()) return;
  // The old title finds the entry to replace and the written profile supplies its new content. If
  // the rename fails, the boxes are left as they were.
  if (!RenameUserProfile(m_store, m_store.Table(), m_lists, UserGroup(), naming.OldTitle(), naming.Profile())) return;
  ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons);
  ShowProfile();
}

void ProfileEditor::Delete() {
  if (m_curUserDifinedCaption.empty()) return;
  const TDialogTexts& texts = LanguageTexts().Dialog;
  if (!AskQuestion(this, ToQString(texts.DeleteProfileCaption), ToQString(texts.DeleteProfile))) return;
  // A negative result means that nothing is shown anew. Otherwise the lists have changed, and the
  // boxes have to be refilled from the profile that is now current.
  if (DeleteUserProfile(m_store, m_store.Table(), m_lists, UserGroup()) < 0) return;
  ShowProfileLists(*cbxProfile1, *cbxProfile2, m_lists, m_icons);
  ShowProfile();
}

}  // namespace vexmora
