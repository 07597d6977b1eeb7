#pragma once

// What may follow a finished run, done on the desktop: the output folder
// opens in the file manager, the window closes, or the session manager is
// asked to power off, hibernate or stand by. A refusal is shown with the
// session manager's reason.

#include <QObject>
#include <QUrl>
#include <functional>

#include "app/core/core_services.h"

class QWidget;

namespace vexmora {

class PowerActions;

class DesktopActions : public QObject, public TAfterConversionActions {
  Q_OBJECT

 public:
  // `window` is closed by ExitProgram and owns the refusal boxes.
  DesktopActions(QWidget& window, PowerActions& power, QObject* parent = nullptr);

  void OpenFolder(const std::string& folder) override;
  void ExitProgram() override;
  void PowerOff() override;
  void Hibernate() override;
  void StandBy() override;

  // Opens a folder in the desktop's file manager; tests record instead.
  std::function<void(const QString& folder)> OpenInFileManager;
  // Opens a web page or a local document in the user's browser; tests record instead.
  std::function<void(const QUrl& address)> OpenInBrowser;

 private:
  QWidget& m_window;
  PowerActions& m_power;
};

}  // namespace vexmora
