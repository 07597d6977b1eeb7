#include "app/gui/desktop_actions.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>
#include <QWidget>

#include "app/gui/editors/controls/message_box.h"
#include "app/gui/power_actions.h"
#include "app/gui/power_countdown.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

DesktopActions::DesktopActions(QWidget& window, PowerActions& power, QObject* parent)
    : QObject(parent), m_window(window), m_power(power) {
  OpenUrl = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
  OpenInFileManager = [this](const QString& folder) {
    OpenOrTell(QUrl::fromLocalFile(folder), folder, LanguageTexts().Dialog.CannotOpenFolder);
  };
  OpenInBrowser = [this](const QUrl& address) {
    OpenOrTell(address, address.isLocalFile() ? address.toLocalFile() : address.toString(),
               LanguageTexts().Dialog.CannotOpenAddress);
  };
  connect(&m_power, &PowerActions::refused, this, [this](TPowerAction action, const QString& reason) {
    ShowMessage(&m_window, TMessageKind::Error, ProgramTitle(),
                ToQString(PowerFailureText(action, reason.toStdString())));
  });
}

void DesktopActions::OpenFolder(const std::string& folder) { OpenInFileManager(ToQString(folder)); }

void DesktopActions::OpenOrTell(const QUrl& address, const QString& shown, const std::string& message) {
  if (OpenUrl && OpenUrl(address)) return;
  ShowMessage(&m_window, TMessageKind::Warning, ProgramTitle(), ToQString(WithValue(message, shown.toStdString())));
}

void DesktopActions::ExitProgram() {
  // Through the window's close request, after the core's step has returned.
  QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
}

void DesktopActions::PowerOff() { RequestAfterCountdown(TPowerAction::PowerOff); }

void DesktopActions::Hibernate() { RequestAfterCountdown(TPowerAction::Hibernate); }

void DesktopActions::StandBy() { RequestAfterCountdown(TPowerAction::Suspend); }

void DesktopActions::RequestAfterCountdown(TPowerAction action) {
  // Not waited for here: the core's step returns, the window goes on.
  auto* countdown = new PowerCountdown(action, CountdownSeconds, CountdownTick, &m_window);
  countdown->setAttribute(Qt::WA_DeleteOnClose);
  connect(countdown, &QDialog::accepted, this, [this, action] { m_power.Request(action); });
  countdown->open();
  countdown->raise();
  countdown->activateWindow();
}

}  // namespace vexmora
