#pragma once

// The per-file option editor: the input file, the profile boxes and, in
// wizard mode, the output folder above seven pages (Trim, Norm, Crop & Pad,
// Filter, Add Text & Image, Others, File Info). It edits a copy of one list
// entry; Finish stores the controls into that copy and closes with the OK
// result (unless FinishCheck refuses the edit), Cancel leaves it as it was. Composing a task's options stays with
// the profiles' composition code, which the opener runs on the stored entry.

#include <QDialog>
#include <functional>
#include <string>

#include "profiles/out_file_set.h"
#include "profiles/profile_lists.h"
#include "app/gui/editors/controls/profile_boxes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vexmora {

class TAVProbe;
class FolderField;
class TrimPage;
class NormPage;
class CropPadPage;
class FilterPage;
class TextImagePage;
class OthersPage;
class FileInfoPage;

class OptionEditor : public QDialog {
  Q_OBJECT

 public:
  OptionEditor(TProfileTree& profiles, TFormatIcons icons, QWidget* parent = nullptr);

  // Standard (1) or wizard (2) layout.
  void SetRunMode(int runMode);
  // The opener's group and profile lists and their selection.
  void SetProfileLists(const TProfileLists& lists);
  TProfileLists& ProfileLists() { return m_lists; }
  // Shows the lists again after they changed.
  void ShowLists();
  void SetOutputFolder(const QString& folder);
  // The probe holding the entry's file (the caller's); resets the Trim page.
  void SetAVProbe(TAVProbe* probe);
  // Loads the controls and the clip from an entry.
  void InitOptions(const TOutFileSet& entry);
  // Stores the controls and the clip into `entry`; its output name stays.
  void SaveOptions(TOutFileSet& entry) const;
  // The entry as Finish stored it.
  const TOutFileSet& Entry() const { return m_entry; }
  // Asked by Finish with the edited entry; a reason keeps the editor open
  // with the edit and the reason on screen. Empty: every edit is taken.
  std::function<std::string(const TOutFileSet& edited)> FinishCheck;
  void UpdateLanguage();

  // Wizard pages: one holds the file, the profile and the folder, two the tabs.
  void Next();
  void Back();
  bool OnFirstWizardPage() const;

  QLabel* lblInputfile;
  QLineEdit* edtInputFile;
  QLabel* blblProfile;
  QComboBox* cbxProfile1;
  QComboBox* cbxProfile2;
  QPushButton* btnSettings;
  QLabel* lblOutput;
  FolderField* edOutPath;
  QTabWidget* pgcOptions;
  TrimPage* tabTrim;
  NormPage* tabNorm;
  CropPadPage* tabCropPad;
  FilterPage* tabFilter;
  TextImagePage* tabAddTextImage;
  OthersPage* tabOthers;
  FileInfoPage* tabFileInfo;
  QPushButton* btnSaveAsDefault;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 signals:
  // The wizard's output folder was chosen (the opener keeps it).
  void outputFolderChosen(const QString& folder);
  // The "Settings" button: the opener shows the profile editor over these lists.
  void settingsRequested(TProfileLists& lists);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* BuildTop();
  void BuildPages();
  void ApplyLayout();
  void OnGroupChosen(int index);
  void OnProfileChosen(int index);
  void OnPageChanged();
  void SaveAsDefault();
  void Finish();

  const TProfileTable& m_profiles;
  TFormatIcons m_icons;
  TProfileLists m_lists;
  TOutFileSet m_entry;
  int m_runMode = 1;
  bool m_secondWizardPage = false;
  QWidget* m_top = nullptr;
};

}  // namespace vexmora
