// The window under conditions nobody chooses: a FIFO and a folder it may not
// read among the files it is given, an update server that sends too much or
// too slowly.
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>
#include <filesystem>

#include "app/gui/add_progress_window.h"
#include "app/gui/file_adding.h"
#include "app/gui/help_commands.h"
#include "app/gui/main_actions.h"
#include "tests/fixtures/permission_checks.h"
#include "tests/gui/loopback_http_server.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

// Opening a FIFO waits for a writer: the window once stayed at 25 % for
// good. Now only regular files are added, and what could not be taken is
// listed with the reason: a FIFO, a folder that cannot be read.
TEST_F(MainWindowTest, ADroppedFifoOrUnreadableFolderIsListedAndHoldsNothingUp) {
  const std::string good = MakeFlv("drop/a.flv");
  const std::string fifo = InFolder() + "/drop/pipe.flv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  MakeFlv("locked/c.flv");
  const std::string locked = InFolder() + "/locked";
  fs::permissions(locked, fs::perms::none);
  OpenWindow();
  QStringList shownErrors;
  CloseNextModal([&](QWidget* modal) {
    auto* window = qobject_cast<AddProgressWindow*>(modal);
    ASSERT_NE(window, nullptr);
    auto* list = window->findChild<QListWidget*>("lbErrors");
    for (int item = 0; item < list->count(); ++item) shownErrors << list->item(item)->text();
  });
  {
    const TPermissionChecks checks;  // the folder is read in this thread
    Drop(*Window, {QString::fromStdString(InFolder() + "/drop"), QString::fromStdString(locked),
                   QString::fromStdString(fifo)});
    // The drop is taken up by the event loop; the batch ends with the list of refusals.
    ASSERT_TRUE(WaitFor([&] { return !shownErrors.isEmpty() && !Window->Adding().Running(); }));
  }
  fs::permissions(locked, fs::perms::owner_all);

  EXPECT_EQ(Captions(), QStringList{"a.flv"});
  const std::string unreadable = locked + ": the folder cannot be read: Permission denied";
  EXPECT_EQ(shownErrors, (QStringList{QString::fromStdString(fifo + ": not a regular file"),
                                      QString::fromStdString(unreadable)}));
  EXPECT_TRUE(Window->Actions().start->isEnabled());
}

class UpdateCheckHazards : public MainWindowTest {
 protected:
  void OpenWithServer() {
    Setup.UpdateServer = Server.BaseAddress().toStdString();
    OpenWindow();
  }
  // Runs until the check ends; false when it never does.
  bool CheckEnds(const std::function<void()>& start) {
    QSignalSpy finished(&Window->Help(), &HelpCommands::checkFinished);
    start();
    return finished.wait(60000);
  }
  void CheckFromTheMenu() { ASSERT_TRUE(CheckEnds([this] { Window->Actions().checkUpdates->trigger(); })); }
  bool NetworkErrorShown() const {
    return Messages.size() == 1 && Messages[0].Kind == TMessageKind::Error &&
           Messages[0].Text.contains(QStringLiteral("Network connectivity errors"));
  }

  LoopbackHttpServer Server;
};

// The answer is a number of a few digits: a reply of a gigabyte (the window
// once grew past 4 GB reading one) is cut off as soon as it is seen, with
// or without its length announced.
TEST_F(UpdateCheckHazards, AGigabyteReplyIsCutOffAtOnce) {
  constexpr qint64 Gigabyte = qint64{1} << 30;
  Server.Stream(Gigabyte, false);
  OpenWithServer();
  CheckFromTheMenu();
  EXPECT_TRUE(NetworkErrorShown());
  EXPECT_TRUE(WaitFor([this] { return Server.ClientGone(); }));
  EXPECT_LT(Server.BodyBytesSent(), 64 * 1024 * 1024);
}

TEST_F(UpdateCheckHazards, AnAnnouncedGigabyteIsNotReadAndTheAutomaticCheckSaysNothing) {
  constexpr qint64 Gigabyte = qint64{1} << 30;
  Server.Stream(Gigabyte, true);
  OpenWithServer();
  // The automatic check comes by itself once its timer runs out.
  ASSERT_TRUE(Window->Help().UpdateTimer().isActive());
  ASSERT_TRUE(CheckEnds([this] { Window->Help().UpdateTimer().start(1); }));
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(WaitFor([this] { return Server.ClientGone(); }));
  EXPECT_LT(Server.BodyBytesSent(), 64 * 1024 * 1024);
}

// A server sending a byte now and then never lets a timeout between reads
// run out; the check as a whole has a deadline.
TEST_F(UpdateCheckHazards, AServerThatDripsBytesMeetsTheDeadlineOfTheWholeCheck) {
  Server.Drip(20);
  OpenWithServer();
  Window->Help().SetReadTimeout(300);
  CheckFromTheMenu();
  EXPECT_TRUE(NetworkErrorShown());
  EXPECT_TRUE(WaitFor([this] { return Server.ClientGone(); }));
}

}  // namespace
}  // namespace vexmora::test
