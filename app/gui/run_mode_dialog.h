#pragma once

// The run-mode window shown at start: standard mode (profile panel on the
// main window) or wizard mode (the option editor opens for every added file),
// and whether to ask again next time. Closing it in any way stores the choice.

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace vexmora {

inline constexpr int StandardMode = 1;
inline constexpr int WizardMode = 2;

class RunModeDialog : public QDialog {
  Q_OBJECT

 public:
  RunModeDialog(int runMode, QWidget* parent = nullptr);

  // The choice as it stands: 1 standard, 2 wizard.
  int RunMode() const;
  // Whether the window is to be shown at the next start.
  bool ShowNextTime() const;

 signals:
  // Emitted once when the window closes, however it is closed.
  void choiceMade(int runMode, bool showNextTime);

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRadioButton* m_standard;
  QRadioButton* m_wizard;
  QCheckBox* m_dontShow;
  bool m_reported = false;
};

}  // namespace vexmora
