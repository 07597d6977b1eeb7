#pragma once

// The Help menu's commands: the user guide, the update check (by the menu,
// and once by itself ten seconds after start when the settings ask for it)
// and the product page. The check asks the product's web server for the
// newest build without ever holding up the window: the request runs in the
// background and its answer is handled when it arrives. The answer is a
// number of a few digits: a longer reply is cut off as an error as soon as
// it is seen, and the whole check ends after ten seconds, however slowly a
// server keeps sending.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vexmora {

class MainWindow;

class HelpCommands : public QObject {
  Q_OBJECT

 public:
  // How long the automatic check waits after start, the longest a check
  // may take, and the longest reply it reads.
  static constexpr int AutomaticCheckDelayMs = 10000;
  static constexpr int ReadTimeoutMs = 10000;
  static constexpr qint64 MaxReplyBytes = 1024;

  // Without a server address there is no automatic check.
  HelpCommands(MainWindow& window, std::string serverBase);

  // The question with Yes and No; tests answer it themselves.
  std::function<bool(QWidget* parent, const QString& caption, const QString& text)> AskYesNo;
  // The user guide; empty when it cannot be found.
  std::function<std::string()> HelpFile;

  // Starts a check; the menu's check reports every outcome, the automatic
  // one only a newer build. A check asked for while one runs joins it.
  void CheckForUpdates(bool automatic);
  void ShowHelpContent();
  void OpenProductPage();

  // The update timer: armed once at start when the settings ask for it.
  QTimer& UpdateTimer() { return *m_timer; }
  bool Checking() const { return m_reply != nullptr; }
  int ReadTimeout() const { return m_readTimeout; }
  void SetReadTimeout(int milliseconds) { m_readTimeout = milliseconds; }
  const std::string& ServerBase() const { return m_serverBase; }

 signals:
  // A check has been handled (its messages shown, the program ending when it offered a new build).
  void checkFinished();

 private:
  void OnReply();
  void OnData();

  MainWindow& m_main;
  std::string m_serverBase;
  QNetworkAccessManager* m_network;
  QTimer* m_timer;
  QNetworkReply* m_reply = nullptr;
  QTimer* m_deadline;
  QByteArray m_body;
  bool m_automatic = false;  // the timer's tag: the running check started by itself
  int m_readTimeout = ReadTimeoutMs;
};

}  // namespace vexmora
