#include "app/gui/desktop_actions.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>
#include <QWidget>

#include "app/gui/message_box.h"
#include "app/gui/power_actions.h"
#include "app/gui/qt_text.h"

namespace vexmora {

DesktopActions::DesktopActions(QWidget& window, PowerActions& power, QObject* parent)
    : QObject(parent), m_window(window), m_power(power) {
  OpenInFileManager = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  OpenInBrowser = [](const QUrl& address) { QDesktopServices::openUrl(address); };
  connect(&m_power, &PowerActions::refused, this, [this](const QString& reason) {
    ShowMessage(&m_window, TMessageKind::Error, ProgramTitle(), reason);
  });
}

void DesktopActions::OpenFolder(const std::string& folder) { OpenInFileManager(ToQString(folder)); }

void DesktopActions::ExitProgram() {
  // Through the window's close request, after the core's step has returned.
  QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
}

void DesktopActions::PowerOff() { m_power.Request(TPowerAction::PowerOff); }

void DesktopActions::Hibernate() { m_power.Request(TPowerAction::Hibernate); }

void DesktopActions::StandBy() { m_power.Request(TPowerAction::Suspend); }

}  // namespace vexmora
