#pragma once

// The profile editor: any profile's selections chosen from the lists the
// profile carries, kept for the rest of the run (OK) or written into the
// profile file ("Save as default"), and the user-defined group managed by
// Save as, Modify and Delete. It works on the shared profile table and its
// own copy of the opener's lists; the opener hears of every change to the
// user-defined group so that its lists follow.

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "profiles/language_texts.h"
#include "profiles/profile_choices.h"
#include "profiles/profile_lists.h"
#include "profiles/profile_store.h"
#include "app/gui/editors/controls/profile_boxes.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace vexmora {

class ProfileEditor : public QDialog {
  Q_OBJECT

 public:
  ProfileEditor(TProfileStore& store, const TProfileLists& lists, TFormatIcons icons, QWidget* parent = nullptr);

  // Closed with OK: the opener recomposes what follows the profile.
  bool OkPressed() const { return m_okPressed; }
  const TProfileLists& Lists() const { return m_lists; }
  // The boxes as they stand.
  TProfileSelections Selections() const;
  void UpdateLanguage();

  QLabel* lblProfile;
  QComboBox* cbxProfile1;
  QComboBox* cbxProfile2;
  QToolButton* btnSaveAs;
  QAction* pupmenuSaveas;
  QAction* pupmenuDelete;
  QAction* pupmenuModify;
  QGroupBox* gbVideo;
  QComboBox* cmbResolution;
  QComboBox* cmbVEncoder;
  QComboBox* cmbFrameRate;
  QComboBox* cmbVBitRate;
  QComboBox* cmbQuality;  // for profiles rated by a constant quality instead
  QGroupBox* gbAudio;
  QComboBox* cmbSampleRate;
  QComboBox* cmbAEncoder;
  QComboBox* cmbChannel;
  QComboBox* cmbABitRate;
  QPushButton* btnDefault;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildBoxes();
  void OnGroupChosen(int index);
  void OnProfileChosen(int index);
  void ShowProfile();
  void FillBoxes(const std::string& cell, bool editableVideo);
  bool Validate();
  void StoreSelections(bool toFile);
  void Ok();
  void SaveAsDefault();
  void SaveAs();
  void Modify();
  void Delete();
  std::string UserGroup() const;

  TProfileStore& m_store;
  TProfileLists m_lists;
  TFormatIcons m_icons;
  std::string m_curUserDifinedCaption;
  bool m_okPressed = false;
  std::vector<std::pair<QLabel*, std::string TSettingsTexts::*>> m_labels;
  std::vector<QWidget*> m_bitRateRow;  // label, box and unit, shown for one way of rating
  std::vector<QWidget*> m_qualityRow;
};

}  // namespace vexmora
