#pragma once

// The naming dialog of the profile editor: a new title for the shown profile
// (save as) or for a user-defined one (rename). Its OK button writes the
// profile file; the editor brings its table and lists in line afterwards.

#include <QDialog>
#include <string>

#include "profiles/profile_store.h"
#include "profiles/user_profiles.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexmora {

class NamingDialog : public QDialog {
  Q_OBJECT

 public:
  enum class TMode { SaveAs, Rename };
  // `cell` is the table cell of the profile the dialog starts from.
  NamingDialog(TMode mode, const TProfileStore& store, std::string cell, QWidget* parent = nullptr);

  TSaveMode SaveMode() const { return m_saveMode; }
  bool Modified() const { return m_modified; }
  // The profile as written (title, profile string, cell of the user-defined group).
  const TUserProfile& Profile() const { return m_profile; }
  const std::string& OldTitle() const { return m_oldTitle; }
  void UpdateLanguage();

  QLabel* lblTitle;
  QLineEdit* edTitle;
  QLabel* lblCaption;
  QLineEdit* edCaption;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Ok();
  // False, with the reason shown and the focus on the field, for a name that cannot be kept.
  bool NamesAccepted();

  TMode m_mode;
  const TProfileStore& m_store;
  std::string m_cell;
  std::string m_oldTitle;
  TSaveMode m_saveMode = smNothingSaved;
  bool m_modified = false;
  TUserProfile m_profile;
};

}  // namespace vexmora
