// The window told to end by the system (SIGTERM when the session ends,
// SIGHUP when its terminal closes): it stops as with Stop All, keeps what
// was written under its final name, leaves no temporary and closes.
#include <signal.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>

#include "app/gui/conversion_list_model.h"
#include "app/gui/file_adding.h"
#include "app/gui/main_actions.h"
#include "profiles/output_names.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class TerminationTest : public MainWindowTest {
 protected:
  std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(OutFolder())) names.push_back(entry.path().filename().string());
    return names;
  }

  void StopsAndClosesOn(int signal) {
    Core->SetThreadCount(1);
    OpenWindow();
    AddFiles({QString::fromStdString(MakeFlv("long.flv", 30.0))});
    ActivateWindow();
    QTest::keyClick(Window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(Core->Converting());
    // Held until the signal is served, however fast the machine converts.
    Window->Actions().pause->trigger();
    kill(getpid(), signal);
    ASSERT_TRUE(WaitFor([this] { return !Window->isVisible(); }));
    EXPECT_FALSE(Core->Busy());
    EXPECT_LT(Cell(0, ConversionListModel::Progress).toInt(), 100);  // it was stopped, not finished
    EXPECT_EQ(OutputNames(), std::vector<std::string>{"long.avi"});
    EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
  }
};

TEST_F(TerminationTest, SigtermDuringARunStopsItAndClosesTheWindow) { StopsAndClosesOn(SIGTERM); }

TEST_F(TerminationTest, SighupDuringARunStopsItAndClosesTheWindow) { StopsAndClosesOn(SIGHUP); }

TEST_F(TerminationTest, SigtermWithoutARunClosesTheWindowAtOnce) {
  OpenWindow();
  kill(getpid(), SIGTERM);
  EXPECT_TRUE(WaitFor([this] { return !Window->isVisible(); }));
  EXPECT_TRUE(Messages.empty());
}

// A dialog waiting for the user does not hold the end up: the add window's
// list of refusals is closed, and the window with it.
TEST_F(TerminationTest, SigtermWhileADialogWaitsForTheUserStillClosesTheWindow) {
  OpenWindow();
  QWidget* dialog = nullptr;
  OnNextModal([&](QWidget* modal) {
    dialog = modal;
    kill(getpid(), SIGTERM);
  });
  AddFiles({QString::fromStdString(MakeTextFile("notes.txt"))});  // refused: the list comes up
  ASSERT_TRUE(WaitFor([this] { return !Window->isVisible(); }));
  EXPECT_NE(dialog, nullptr);
  EXPECT_FALSE(Window->Adding().Running());
}

}  // namespace
}  // namespace vexmora::test
