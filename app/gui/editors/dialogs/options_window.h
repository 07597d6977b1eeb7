#pragma once

// The options window: a CPU and a General page over a copy of the program
// settings. OK writes the keys it edits; every attempt to close it, OK or
// Cancel, first checks both folders and takes and writes the valid ones, so
// a folder is never left invalid. The opener takes the values afterwards.

#include <QDialog>
#include <string>

#include "profiles/program_settings.h"

class QPushButton;
class QTabWidget;

namespace vexmora {

class CpuPage;
class GeneralPage;

class OptionsWindow : public QDialog {
  Q_OBJECT

 public:
  OptionsWindow(const TProgramSettings& current, int32_t processorCount, std::string settingsFile,
                QWidget* parent = nullptr);

  void ShowGeneralPage();
  // The settings as the window left them: every choice after OK, otherwise
  // the values it was opened with and the folders it took.
  const TProgramSettings& Settings() const { return m_settings; }
  // OK was pressed: the opener takes every value, not only the folders.
  bool OkPressed() const { return m_okPressed; }
  void UpdateLanguage();

  QTabWidget* pages;
  CpuPage* cpu;
  GeneralPage* general;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Ok();
  void TakeSnapshotFolder(const QString& folder);

  TProgramSettings m_settings;
  std::string m_settingsFile;
  bool m_okPressed = false;
};

}  // namespace vexmora
