#include "app/gui/help_commands.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "app/core/program_files.h"
#include "app/gui/desktop_actions.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/update_rules.h"
#include "platform/program_folder.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

// "Vexmora - Update"
QString UpdateCaption() { return ProgramTitle() + QStringLiteral(" - ") + ToQString(LanguageTexts().Dialog.Update); }

}  // namespace

HelpCommands::HelpCommands(MainWindow& window, std::string serverBase)
    : QObject(&window),
      m_main(window),
      m_serverBase(std::move(serverBase)),
      m_network(new QNetworkAccessManager(this)),
      m_timer(new QTimer(this)),
      m_deadline(new QTimer(this)) {
  AskYesNo = [](QWidget* parent, const QString& caption, const QString& text) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  HelpFile = [] { return DeliveredFile("Help/index.html"); };

  m_timer->setObjectName(QStringLiteral("TimerUpdate"));
  m_timer->setSingleShot(true);
  m_timer->setInterval(AutomaticCheckDelayMs);
  connect(m_timer, &QTimer::timeout, this, [this] { CheckForUpdates(true); });
  if (window.Files().Settings().AutoCheckNewVer && !m_serverBase.empty()) m_timer->start();
  // One deadline for the whole check: a server sending a byte now and then
  // would keep a timeout between reads from ever running out.
  m_deadline->setSingleShot(true);
  connect(m_deadline, &QTimer::timeout, this, [this] {
    if (m_reply != nullptr) m_reply->abort();
  });

  MainActions& actions = window.Actions();
  connect(actions.helpContent, &QAction::triggered, this, &HelpCommands::ShowHelpContent);
  connect(actions.checkUpdates, &QAction::triggered, this, [this] { CheckForUpdates(false); });
  connect(actions.productPage, &QAction::triggered, this, &HelpCommands::OpenProductPage);
}

void HelpCommands::CheckForUpdates(bool automatic) {
  m_timer->stop();
  if (m_reply != nullptr) {
    // The menu's check takes over the automatic one running: its outcome is reported.
    if (!automatic) m_automatic = false;
    return;
  }
  m_automatic = automatic;
  m_body.clear();
  QNetworkRequest request(QUrl(ToQString(UpdateInfoAddress(m_serverBase))));
  request.setTransferTimeout(m_readTimeout);
  m_reply = m_network->get(request);
  // Read as it comes, so that no more than the allowed length is ever held.
  m_reply->setReadBufferSize(MaxReplyBytes);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > MaxReplyBytes) m_reply->abort();
  });
  connect(m_reply, &QNetworkReply::readyRead, this, &HelpCommands::OnData);
  connect(m_reply, &QNetworkReply::finished, this, &HelpCommands::OnReply);
  m_deadline->start(m_readTimeout);
}

void HelpCommands::OnData() {
  m_body += m_reply->read(MaxReplyBytes + 1 - m_body.size());
  if (m_body.size() > MaxReplyBytes) m_reply->abort();  // no build number is that long
}

void HelpCommands::OnReply() {
  m_deadline->stop();
  if (m_reply->error() == QNetworkReply::NoError) OnData();
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  reply->deleteLater();
  const bool fromMenu = !m_automatic;
  m_automatic = false;
  const TUpdateAnswer answer = reply->error() == QNetworkReply::NoError && m_body.size() <= MaxReplyBytes
                                   ? JudgeUpdateAnswer(m_body.toStdString())
                                   : TUpdateAnswer::Error;
  m_body.clear();
  const TDialogTexts& texts = LanguageTexts().Dialog;
  switch (answer) {
    case TUpdateAnswer::Newer: {
      const QString question = ToQString(texts.NewVer).replace(QStringLiteral("%s"), ProgramTitle());
      if (AskYesNo(&m_main, UpdateCaption(), question))
        m_main.Desktop().OpenInBrowser(QUrl(ToQString(DownloadPageAddress(m_serverBase))));
      // Whichever the answer, the program ends for the new build.
      m_main.Desktop().ExitProgram();
      break;
    }
    case TUpdateAnswer::Latest:
      if (fromMenu) ShowMessage(&m_main, TMessageKind::Information, UpdateCaption(), ToQString(texts.LasterVer));
      break;
    case TUpdateAnswer::Error:
      if (fromMenu)
        ShowMessage(&m_main, TMessageKind::Error, UpdateCaption(),
                    ToQString(texts.NetworkErr).replace(QStringLiteral("%s"), QStringLiteral("\n\n")));
      break;
  }
  emit checkFinished();
}

void HelpCommands::ShowHelpContent() {
  const std::string file = HelpFile();
  if (file.empty()) {
    ShowMessage(&m_main, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError),
                ToQString(LanguageTexts().Dialog.NotFindHelpFile));
    return;
  }
  m_main.Desktop().OpenInBrowser(QUrl::fromLocalFile(ToQString(file)));
}

void HelpCommands::OpenProductPage() { m_main.Desktop().OpenInBrowser(QUrl(ToQString(ProductPageAddress(m_serverBase)))); }

}  // namespace vexmora
