#pragma once

// What may follow a finished run, done on the desktop: the output folder
// opens in the file manager, the window closes, or the session manager is
// asked to power off, hibernate or stand by after a countdown the user can
// cancel. A refusal says which action failed, with the session manager's
// reason; a folder or page the desktop cannot open is shown
// with its path or address.

#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>

#include "app/core/core_services.h"
#include "app/gui/power_actions.h"

class QWidget;

namespace vexmora {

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
  // Before a power action: a countdown of this many seconds of this length,
  // with Cancel. Tests make the seconds short.
  int CountdownSeconds = 30;
  std::chrono::milliseconds CountdownTick{1000};

  // The desktop's handler behind both (false: nothing could open it); tests
  // stand in for a desktop without one.
  std::function<bool(const QUrl& address)> OpenUrl;

 private:
  // Opens `address`; when the desktop cannot, says so with `shown` (the path
  // or the address) so that the user can open it by hand.
  void OpenOrTell(const QUrl& address, const QString& shown, const std::string& message);
  // Asks the session manager once the countdown ran out; Cancel asks nothing.
  void RequestAfterCountdown(TPowerAction action);

  QWidget& m_window;
  PowerActions& m_power;
};

}  // namespace vexmora
