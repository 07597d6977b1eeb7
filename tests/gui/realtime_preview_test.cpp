// The realtime preview during a run: a tab per running task with its newest
// picture, numbered, the caption naming the active tab's output, switched off
// and on during the run without holding it up, gone when the tasks end.
#include <QCheckBox>
#include <QGroupBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "app/gui/conversion_list_model.h"
#include "app/gui/list_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/preview_control.h"
#include "app/gui/preview_display.h"
#include "app/gui/preview_panel.h"
#include "app/gui/realtime_preview.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class RealtimePreviewTest : public MainWindowTest {
 protected:
  RealtimePreview& Realtime() { return *Window->PreviewArea().grpRealtimePreview; }
  QTabWidget& Tabs() { return *Realtime().pcRealtime; }
  QStringList TabTexts() {
    QStringList texts;
    for (int index = 0; index < Tabs().count(); ++index) texts << Tabs().tabText(index);
    return texts;
  }
  // The output name of the row whose temporary a tab's hint names.
  QString OutputOfTab(int index) {
    for (int row = 0; row < Core->FileRowCount(); ++row)
      if (QString::fromStdString(fs::path(Core->OutFile(row).Path).filename().string()) == Tabs().tabToolTip(index))
        return QString::fromStdString(Core->Row(row)[TListCell::OutputName]);
    return {};
  }
  // A tab's picture is a real frame: not empty, not all black.
  bool TabHasPicture(int index) {
    auto* view = qobject_cast<PictureView*>(Tabs().widget(index));
    if (view == nullptr || view->Picture().isNull()) return false;
    const QImage picture = view->Picture();
    for (int y = 0; y < picture.height(); y += 4)
      for (int x = 0; x < picture.width(); x += 4)
        if (qGray(picture.pixel(x, y)) > 16) return true;
    return false;
  }
  void StartTwoLongFiles() {
    Core->SetThreadCount(2);
    OpenWindow();
    AddFiles({QString::fromStdString(MakeFlv("alpha.flv", 30.0)), QString::fromStdString(MakeFlv("beta.flv", 30.0))});
    Window->Actions().start->trigger();
    ASSERT_TRUE(Core->Converting());
    EXPECT_TRUE(Realtime().isVisible());
    EXPECT_FALSE(Window->PreviewArea().grpPreview->isVisible());
  }
};

TEST_F(RealtimePreviewTest, TwoRunningTasksGetNumberedTabsThatFollowTheRunToItsEnd) {
  StartTwoLongFiles();
  ASSERT_TRUE(WaitFor([&] { return Tabs().count() == 2; }, 20000));
  Window->Actions().pause->trigger();
  EXPECT_TRUE(Tabs().isVisible());
  EXPECT_EQ(Tabs().tabPosition(), QTabWidget::South);
  EXPECT_EQ(TabTexts(), (QStringList{"1", "2"}));
  EXPECT_TRUE(WaitFor([&] { return TabHasPicture(0) && TabHasPicture(1); }, 5000));
  QStringList outputs{OutputOfTab(0), OutputOfTab(1)};
  outputs.sort();
  EXPECT_EQ(outputs, (QStringList{"alpha.avi", "beta.avi"}));

  // The inner group names the output of the tab shown.
  for (int index : {0, 1, 0}) {
    Tabs().setCurrentIndex(index);
    EXPECT_EQ(Realtime().grpRealtimeTask->title(), OutputOfTab(index));
  }

  // The first file stopped while the run is paused and its tab shown: the
  // tab goes, the other is "1" now and the caption names its output.
  Tabs().setCurrentIndex(OutputOfTab(0) == "alpha.avi" ? 0 : 1);
  EXPECT_EQ(Realtime().grpRealtimeTask->title(), "alpha.avi");
  const QString remaining = "beta.avi";
  Window->Editing().SelectRow(0);
  Window->UpdateCommands();
  Window->Actions().stopSelected->trigger();
  ASSERT_TRUE(WaitFor([&] { return Tabs().count() == 1; }, 10000));
  EXPECT_EQ(TabTexts(), QStringList{"1"});
  EXPECT_EQ(OutputOfTab(0), remaining);
  EXPECT_EQ(Realtime().grpRealtimeTask->title(), remaining);
  EXPECT_TRUE(Tabs().isVisible());

  Window->Actions().resume->trigger();
  CloseNextModal();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Tabs().count(), 0);
  EXPECT_FALSE(Tabs().isVisible());
  EXPECT_FALSE(Realtime().isVisible());
  EXPECT_TRUE(Window->PreviewArea().grpPreview->isVisible());
}

TEST_F(RealtimePreviewTest, SwitchingThePreviewOffAndOnDuringARunKeepsTheRunGoing) {
  // The run waits while the preview changes, and goes on with it off only
  // until the next figures, so that a fast machine cannot end the files
  // between the switches.
  Core->SetProgressInterval(50);
  StartTwoLongFiles();
  ASSERT_TRUE(WaitFor([&] { return Tabs().count() == 2; }, 20000));
  Window->Actions().pause->trigger();
  Realtime().chkRealtimePreview->setChecked(false);
  // Every tab goes at once, and the run goes on.
  EXPECT_EQ(Tabs().count(), 0);
  EXPECT_FALSE(Realtime().grpRealtimeTask->isVisible());
  EXPECT_FALSE(Core->RealtimePreview());
  const QString before = Cell(0, ConversionListModel::Progress);
  Window->Actions().resume->trigger();
  ASSERT_TRUE(WaitFor([&] { return Cell(0, ConversionListModel::Progress) != before; }, 20000))
      << "the run stalled with the preview off";
  Window->Actions().pause->trigger();
  EXPECT_EQ(Tabs().count(), 0);

  Realtime().chkRealtimePreview->setChecked(true);
  EXPECT_TRUE(Realtime().grpRealtimeTask->isVisible());
  EXPECT_TRUE(Core->RealtimePreview());
  Window->Actions().resume->trigger();
  ASSERT_TRUE(WaitFor([&] { return Tabs().count() >= 1 || !Core->Converting(); }, 20000));
  EXPECT_TRUE(Core->Converting()) << "the files ended before their tabs came back";
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Tabs().count(), 0);
  EXPECT_TRUE(fs::exists(OutFolder() + "/alpha.avi"));
  EXPECT_TRUE(fs::exists(OutFolder() + "/beta.avi"));
}

// Pictures of the window for people, taken on a real X server when the
// screenshot folder is given (the Xvfb run of this test sets it).
TEST_F(RealtimePreviewTest, ScreenshotsOfThePreviewPlayingAndTwoLiveTabs) {
  const char* folder = std::getenv("VEXMORA_SCREENSHOT_DIR");
  if (folder == nullptr) GTEST_SKIP() << "no screenshot folder given";
  fs::create_directories(folder);
  const auto shoot = [&](const char* name) {
    QApplication::processEvents();
    const QPixmap screen = Window->screen()->grabWindow(0);
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(screen.save(QString::fromLocal8Bit(folder) + "/" + name, "PNG"));
  };
  Core->SetThreadCount(2);
  OpenWindow();
  Window->move(0, 0);
  AddFiles({QString::fromStdString(MakeFlv("alpha.flv", 30.0)), QString::fromStdString(MakeFlv("beta.flv", 30.0))});
  Window->Editing().SelectRow(0);
  PreviewPanel& panel = Window->PreviewArea();
  ASSERT_TRUE(WaitFor([&] { return panel.btnPlay->isEnabled(); }, 10000));
  panel.btnPlay->click();
  ASSERT_TRUE(WaitFor([&] { return panel.pnlDisplay->PictureTime() > 1000000; }, 10000));
  shoot("preview_playing.png");

  Window->Actions().start->trigger();
  ASSERT_TRUE(WaitFor([&] { return Tabs().count() == 2 && TabHasPicture(0) && TabHasPicture(1); }, 20000));
  Window->Actions().pause->trigger();
  QTest::qWait(200);
  shoot("realtime_preview_two_tabs.png");
  Window->Actions().stopAll->trigger();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Tabs().count(), 0);
}

}  // namespace
}  // namespace vexmora::test
