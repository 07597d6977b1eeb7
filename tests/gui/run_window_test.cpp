// Pausing, resuming and stopping runs from the window.
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "app/gui/conversion_list_model.h"
#include "app/gui/finished_window.h"
#include "app/gui/list_commands.h"
#include "app/gui/main_actions.h"
#include "profiles/language_texts.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

using Column = ConversionListModel::Column;
namespace fs = std::filesystem;

// Takes progress, size text and the byte count on disk once the pause has settled, then compares
// all three after two more seconds. The byte count would reveal a conversion still writing even if
// no notices reached the list.
TEST_F(MainWindowTest, PauseHoldsProgressUntilResume) {
  Core->SetThreadCount(1);
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("long.flv", 30.0))});
  Window->Actions().start->trigger();
  // Paused at once: a fast machine converts the whole file between two
  // progress notices.
  ASSERT_TRUE(Core->Converting());
  Window->Actions().pause->trigger();
  EXPECT_FALSE(Window->Actions().pause->isEnabled());
  EXPECT_TRUE(Window->Actions().resume->isEnabled());
  QTest::qWait(500);  // notices already on their way arrive
  const QString progress = Cell(0, Column::Progress);
  // A finished file would also hold still, so the comparisons below mean something only while
  // progress is under 100. Text that is not a number reads as 0 here and passes.
  EXPECT_LT(progress.toInt(), 100);
  const QString size = Cell(0, Column::OutputSize);
  const auto bytes = fs::file_size(Core->OutFile(0).Path);
  QTest::qWait(2000);
  EXPECT_EQ(Cell(0, Column::Progress), progress);
  EXPECT_EQ(Cell(0, Column::OutputSize), size);
  EXPECT_EQ(fs::file_size(Core->OutFile(0).Path), bytes);

  Window->Actions().resume->trigger();
  EXPECT_TRUE(Window->Actions().pause->isEnabled());
  EXPECT_FALSE(Window->Actions().resume->isEnabled());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Cell(0, Column::Progress), "100");
  EXPECT_TRUE(fs::exists(OutFolder() + "/long.avi"));
}

TEST_F(MainWindowTest, StopSelectedListsTheStoppedFileAndTheOthersFinish) {
  // With one thread the files take turns, which keeps the third one waiting while it is stopped.
  Core->SetThreadCount(1);
  OpenWindow();
  const std::string first = MakeFlv("first.flv", 2.0);
  const std::string second = MakeFlv("second.flv", 2.0);
  const std::string third = MakeFlv("third.flv", 2.0);
  AddFiles({QString::fromStdString(first), QString::fromStdString(second), QString::fromStdString(third)});
  Window->Actions().start->trigger();
  // The last file is still waiting for its turn.
  Window->Editing().SelectRow(2);
  // Brings the commands up to date with the row just selected, before the state of stopSelected is
  // checked.
  Window->UpdateCommands();
  ASSERT_TRUE(Window->Actions().stopSelected->isEnabled());
  Window->Actions().stopSelected->trigger();

  QStringList finishedLines;
  // Set up before the wait, since the window may open while the run is ending. The lines are
  // copied out here because the list belongs to that window.
  CloseNextModal([&](QWidget* modal) {
    ASSERT_NE(qobject_cast<FinishedWindow*>(modal), nullptr);
    auto* list = modal->findChild<QListWidget*>(QStringLiteral("lbFinished"));
    for (int item = 0; item < list->count(); ++item) finishedLines << list->item(item)->text();
  });
  ASSERT_TRUE(WaitForRunEnd());
  QTest::qWait(100);
  ASSERT_EQ(finishedLines.size(), 1);
  // The number counts lines in the finished window, not rows of the list: the stopped file is row
  // 2 yet is listed as "1.", followed by its full input path.
  EXPECT_EQ(finishedLines[0].toStdString(), "1. " + third + " -- " + LanguageTexts().Finished.UserStop);
  EXPECT_TRUE(fs::exists(OutFolder() + "/first.avi"));
  EXPECT_TRUE(fs::exists(OutFolder() + "/second.avi"));
  // The finished window came instead of the completion box.
  for (const QString& text : MessageTexts()) EXPECT_NE(text.toStdString(), LanguageTexts().Dialog.Finished);
}

// The long clip keeps the run busy until stopAll is triggered. Stopping everything must leave no
// message recorded, unlike a run that ends by itself, and start must be available again.
TEST_F(MainWindowTest, StopAllEndsWithoutNotice) {
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("one.flv", 20.0))});
  Window->Actions().start->trigger();
  ASSERT_TRUE(Core->Converting());
  Window->Actions().stopAll->trigger();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Window->Actions().start->isEnabled());
}

}  // namespace
}  // namespace vexmora::test
