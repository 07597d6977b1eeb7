/*
 * Asks for a title and turns a profile cell into a user profile, either to rename one or to save a
 * new one. The constructor fills the fields from the cell, showing the dialog records the title as
 * the old one, and OK checks the names before it builds the profile from the same cell. A rename
 * leaves the result in the dialog for its caller, while a save also goes through
 * SaveUserProfileAs. The hidden caption field is still read and checked.
 */
#include "app/gui/editors/dialogs/naming_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "profiles/language_texts.h"
#include "profiles/profile_options.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"

namespace vexmora {

NamingDialog::NamingDialog(TMode mode, const TProfileStore& store, std::string cell, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_store(store), m_cell(std::move(cell)) {
  setObjectName(QStringLiteral("frmUserDefined"));
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  edTitle = new QLineEdit(this);
  edTitle->setObjectName(QStringLiteral("edTitle"));
  lblCaption = new QLabel(this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  edCaption = new QLineEdit(this);
  edCaption->setObjectName(QStringLiteral("edCaption"));
  // A shortcut key marked in the label's text moves the focus to the title field.
  lblTitle->setBuddy(edTitle);
  // The caption (the container) goes with the profile unchanged.
  lblCaption->hide();
  edCaption->hide();
  btnOk = new QPushButton(this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  // Reads the member, because the constructor's parameter has already been moved from.
  const std::string profileString = SplitProfileCell(m_cell).ProfileString;
  edTitle->setText(ToQString(ProfileTitle(profileString)));
  edCaption->setText(ToQString(ProfileCaption(profileString)));

  auto* fields = new QFormLayout;
  fields->addRow(lblTitle, edTitle);
  fields->addRow(lblCaption, edCaption);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &NamingDialog::Ok);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The texts must be in place before the next line takes the height from the size hint.
  UpdateLanguage();
  resize(360, sizeHint().height());
}

void NamingDialog::UpdateLanguage() {
  const TSaveasTexts& texts = LanguageTexts().Saveas;
  // The rename title is fixed, while the title for saving follows the language.
  setWindowTitle(m_mode == TMode::Rename ? QStringLiteral("Modify Profile") : ToQString(texts.WinTitle));
  lblTitle->setText(ToQString(texts.Title));
  lblCaption->setText(ToQString(texts.Caption));
  btnOk->setText(ToQString(texts.OK));
  btnCancel->setText(ToQString(texts.Cancel));
}

void NamingDialog::showEvent(QShowEvent* event) {
  UpdateLanguage();
  // Recorded as the dialog is shown, before the user can type, so that NamesAccepted has the
  // unedited title to pass to the check.
  m_oldTitle = edTitle->text().toStdString();
  QDialog::showEvent(event);
}

bool NamingDialog::NamesAccepted() {
  const std::string userGroup = LanguageTexts().Main.Userdefined;
  const std::string title = edTitle->text().toStdString();
  // Only a rename passes the old title; a save passes an empty string in its place.
  const TTitleProblem problem =
      CheckUserProfileTitle(m_store, userGroup, title, m_mode == TMode::Rename ? m_oldTitle : std::string());
  if (problem != TTitleProblem::None) {
    // An empty title is refused without a message; the focus simply returns to the field.
    if (problem != TTitleProblem::Empty)
      ShowMessage(this, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError),
                  ToQString(TitleProblemText(problem, title)));
    edTitle->setFocus();
    return false;
  }
  const std::string caption = edCaption->text().toStdString();
  if (caption.empty() || !IsValidProfileCaption(caption)) {
    if (!caption.empty())
      ShowMessage(this, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError),
                  ToQString(BadCaptionText()));
    edCaption->setFocus();
    return false;
  }
  return true;
}

void NamingDialog::Ok() {
  // A refused name leaves the dialog open with what was typed.
  if (!NamesAccepted()) return;
  // The group name is read from the same language text that the title check used, so check and
  // profile agree on the group.
  const std::string userGroup = LanguageTexts().Main.Userdefined;
  m_profile = MakeUserProfile(m_cell, edTitle->text().toStdString(), edCaption->text().toStdString(), userGroup);
  if (m_mode == TMode::Rename) {
    // The editor moves the key in the file and its lists (RenameUserProfile).
    m_modified = true;
    accept();
    return;
  }
  // The question appears only if SaveUserProfileAs calls back with a title. The dialog then closes
  // as accepted whatever mode comes back, so an accepted dialog alone does not tell how the save
  // went; m_saveMode does.
  m_saveMode = SaveUserProfileAs(m_store, userGroup, m_profile, [this](const std::string& title) {
    const TDialogTexts& texts = LanguageTexts().Dialog;
    return AskQuestion(this, ToQString(texts.SaveProfileCaption), ToQString(WithValue(texts.SaveProfile, title)));
  });
  accept();
}

}  // namespace vexmora
