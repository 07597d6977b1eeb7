#pragma once

// The two pages of the options window. Each loads its controls from the
// program settings and stores them back; neither writes a file.

#include <QWidget>

#include "profiles/program_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace vexmora {

class FolderField;

// "CPU": the conversion threads' priority and how many files run at once.
class CpuPage : public QWidget {
  Q_OBJECT

 public:
  CpuPage(int32_t processorCount, QWidget* parent = nullptr);
  void Load(const TProgramSettings& settings);
  void Store(TProgramSettings& settings) const;
  void UpdateLanguage();

  QGroupBox* rgThreadPriority;
  QButtonGroup* priorities;  // ids 0 idle .. 3 normal
  QLabel* lblProcesses;
  QComboBox* ThreadMode;  // "1" .. "20"

 private:
  int32_t m_processorCount;
};

// "General": run-mode window, live preview, after-done action, folders,
// snapshot format, the update check and keeping the list between starts.
class GeneralPage : public QWidget {
  Q_OBJECT

 public:
  explicit GeneralPage(QWidget* parent = nullptr);
  void Load(const TProgramSettings& settings);
  // Every choice but the folders, which the window's close checks take.
  void Store(TProgramSettings& settings) const;
  void UpdateLanguage();

  QCheckBox* chbwizardstyle;
  QCheckBox* chbRealTimePreview;
  QLabel* lblAfterDone;
  QComboBox* cmbAfterConversionDone;
  QGroupBox* gbOutput;
  QLabel* lblOutputAVFolder;
  FolderField* edOutPath;
  QLabel* lblSnapshotFolder;
  FolderField* edSnapshot;
  QGroupBox* rgImageFormats;
  QButtonGroup* imageFormats;  // ids 0 BMP .. 5
  QCheckBox* chbCheckNewVer;
  QCheckBox* chbKeepList;
};

}  // namespace vexmora
