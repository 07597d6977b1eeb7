// The Help menu: the update check against a server on the loopback address,
// the user guide and the product page.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/gui/desktop_actions.h"
#include "app/gui/help_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/profile_panel.h"
#include "app/gui/update_rules.h"
#include "platform/ini_file.h"
#include "profiles/program_settings.h"
#include "profiles/language_texts.h"
#include "tests/gui/loopback_http_server.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

TEST(UpdateRules, TheAnswerIsComparedWithTheBuildNumber) {
  const std::pair<std::string, TUpdateAnswer> cases[] = {
      {"20100322", TUpdateAnswer::Latest},   {"20100323", TUpdateAnswer::Newer},
      {"20100321\r\n", TUpdateAnswer::Latest}, {" 20110101\n", TUpdateAnswer::Newer},
      {"2010-03-23", TUpdateAnswer::Error},  {"new", TUpdateAnswer::Error},
      {"", TUpdateAnswer::Error},            {"20100323 beta", TUpdateAnswer::Error},
      {"99999999999999999999999", TUpdateAnswer::Error}};
  for (const auto& [body, answer] : cases) EXPECT_EQ(JudgeUpdateAnswer(body), answer) << body;
}

TEST(UpdateRules, AddressesAreMadeFromTheBaseTheSettingsMayOverride) {
  TTempDir folder;
  const std::string settings = folder.File("Options.kjs");
  WriteSettingString(settings, settings_key::VideoOPP, "/videos");
  EXPECT_EQ(UpdateServerBase(settings, "https://built.in/"), "https://built.in");
  TIniFile(settings).WriteString(SettingsSection, UpdateServerKey, "http://Mirror.Example:8080/");
  const std::string base = UpdateServerBase(settings, "https://built.in");
  EXPECT_EQ(base, "http://Mirror.Example:8080");
  EXPECT_EQ(UpdateInfoAddress(base), "http://Mirror.Example:8080/update/VXMRA.ini");
  EXPECT_EQ(DownloadPageAddress(base), "http://Mirror.Example:8080/download.php?aid=0");
  EXPECT_EQ(ProductPageAddress(base), "http://mirror.example:8080/vexmora.html");
}

class HelpCommandsTest : public MainWindowTest {
 protected:
  void OpenWithServer() {
    Setup.UpdateServer = Server.BaseAddress().toStdString();
    OpenWindow();
    Help = &Window->Help();
    Help->AskYesNo = [this](QWidget*, const QString& caption, const QString& text) {
      Questions << caption + "|" + text;
      return Answer;
    };
    Window->Desktop().OpenInBrowser = [this](const QUrl& address) { Opened << address.toString(); };
  }
  // Runs one check; meanwhile the window's event loop must keep running.
  void Check(bool automatic) {
    QSignalSpy finished(Help, &HelpCommands::checkFinished);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    Help->CheckForUpdates(automatic);
    EXPECT_TRUE(Help->Checking()) << "the check waits for its answer in the background";
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_GE(ticks, 1) << "the window did not run while the check waited";
  }
  bool WindowClosing() {
    // The program's end goes through the window's close request.
    return WaitFor([this] { return !Window->isVisible(); }, 2000);
  }
  QString Caption() const { return QStringLiteral("Vexmora - Update"); }

  LoopbackHttpServer Server;
  HelpCommands* Help = nullptr;
  QStringList Questions;
  QStringList Opened;
  bool Answer = false;
};

TEST_F(HelpCommandsTest, OwnBuildNumberIsTheLatestVersion) {
  Server.AnswerWith("20100322");
  OpenWithServer();
  Check(false);
  EXPECT_EQ(Server.RequestedPaths(), QList<QByteArray>{"/update/VXMRA.ini"});
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TMessageKind::Information);
  EXPECT_EQ(Messages[0].Caption, Caption());
  EXPECT_EQ(Messages[0].Text.toStdString(), LanguageTexts().Dialog.LasterVer);
  // Nothing on the automatic check.
  Check(true);
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(HelpCommandsTest, ANewerBuildOffersTheDownloadAndEndsTheProgramEitherWay) {
  Server.AnswerWith("20100323\n");
  OpenWithServer();
  Answer = true;
  Check(true);  // the automatic check shows this one too
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(Questions[0], Caption() + "|Find new version of Vexmora. Would you like to download now? ");
  EXPECT_EQ(Opened, QStringList{Server.BaseAddress() + "/download.php?aid=0"});
  EXPECT_TRUE(WindowClosing());

  Window->show();
  Answer = false;
  Check(false);
  EXPECT_EQ(Questions.size(), 2);
  EXPECT_EQ(Opened.size(), 1) << "No opens nothing";
  EXPECT_TRUE(WindowClosing());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(HelpCommandsTest, AnAnswerThatIsNoNumberIsANetworkErrorOnTheMenuCheckOnly) {
  Server.AnswerWith("<html>busy</html>");
  OpenWithServer();
  Check(true);
  EXPECT_TRUE(Messages.empty());
  Check(false);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
  EXPECT_EQ(Messages[0].Caption, Caption());
  EXPECT_TRUE(Messages[0].Text.contains("Network connectivity errors")) << Messages[0].Text.toStdString();
  EXPECT_FALSE(Messages[0].Text.contains("%s"));
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(HelpCommandsTest, AServerThatNeverAnswersTimesOutWithoutFreezingTheWindow) {
  Server.NeverAnswer();
  OpenWithServer();
  Help->SetReadTimeout(300);
  Check(true);
  EXPECT_TRUE(Messages.empty());
  Check(false);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
  EXPECT_TRUE(Messages[0].Text.contains("Network connectivity errors"));
}

TEST_F(HelpCommandsTest, TheAutomaticCheckIsArmedOnceWhenTheSettingsAskForIt) {
  Server.AnswerWith("20100322");
  OpenWithServer();
  EXPECT_EQ(Help->UpdateTimer().interval(), 10000);
  EXPECT_TRUE(Help->UpdateTimer().isActive());
  EXPECT_TRUE(Help->UpdateTimer().isSingleShot());
  // A check from the menu disarms it.
  Check(false);
  EXPECT_FALSE(Help->UpdateTimer().isActive());
}

TEST_F(HelpCommandsTest, HelpContentOpensTheGuideOrSaysItIsMissingAndProductPageOpens) {
  OpenWithServer();
  const std::string guide = Folder.File("Help/index.html");
  Help->HelpFile = [&] { return guide; };
  Window->Actions().helpContent->trigger();
  EXPECT_EQ(Opened, QStringList{QUrl::fromLocalFile(QString::fromStdString(guide)).toString()});
  EXPECT_TRUE(Messages.empty());

  Help->HelpFile = [] { return std::string(); };
  Window->Actions().helpContent->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Caption.toStdString(), LanguageTexts().Dialog.CaptionError);
  EXPECT_EQ(Messages[0].Text.toStdString(), LanguageTexts().Dialog.NotFindHelpFile);
  EXPECT_EQ(Opened.size(), 1);

  Window->Actions().productPage->trigger();
  EXPECT_EQ(Opened.last(), Server.BaseAddress() + "/vexmora.html");
}

// A desktop without a handler for folders or pages (no launcher installed):
// the Open button, F1 and the Product Page item each say what could not be
// opened, with the path or the address to open by hand.
TEST_F(HelpCommandsTest, WhatTheDesktopCannotOpenIsShownWithItsPathOrAddress) {
  Setup.UpdateServer = Server.BaseAddress().toStdString();
  OpenWindow();
  Help = &Window->Help();
  QStringList asked;
  Window->Desktop().OpenUrl = [&](const QUrl& address) {
    asked << address.toString();
    return false;
  };
  const std::string guide = Folder.File("Help/index.html");
  Help->HelpFile = [&] { return guide; };

  QTest::mouseClick(Window->Profile().btnOpen, Qt::LeftButton);
  ActivateWindow();
  QTest::keyClick(Window.get(), Qt::Key_F1);
  ChooseFromMenuBar({"menuHelp"}, Window->Actions().productPage);

  const QString page = Server.BaseAddress() + "/vexmora.html";
  EXPECT_EQ(asked, (QStringList{QUrl::fromLocalFile(QString::fromStdString(OutFolder())).toString(),
                                QUrl::fromLocalFile(QString::fromStdString(guide)).toString(), page}));
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[0].Text, "The desktop cannot open this folder. Open it by hand: " + QString::fromStdString(OutFolder()));
  EXPECT_EQ(Messages[1].Text, "The desktop cannot open this address. Open it by hand: " + QString::fromStdString(guide));
  EXPECT_EQ(Messages[2].Text, "The desktop cannot open this address. Open it by hand: " + page);
  for (const TShownMessage& message : Messages) EXPECT_EQ(message.Caption, "Vexmora");
}

}  // namespace
}  // namespace vexmora::test
