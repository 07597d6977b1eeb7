// The window under conditions nobody chooses: a FIFO and a folder it may not
// read among the files it is given.
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <filesystem>

#include "app/gui/add_progress_window.h"
#include "app/gui/file_adding.h"
#include "app/gui/main_actions.h"
#include "tests/fixtures/permission_checks.h"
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
  EXPECT_EQ(shownErrors, (QStringList{QString::fromStdString(fifo + ": not a regular file"),
                                      QString::fromStdString(locked + ": the folder cannot be read: Permission denied")}));
  EXPECT_TRUE(Window->Actions().start->isEnabled());
}

}  // namespace
}  // namespace vexmora::test
