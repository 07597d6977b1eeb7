// Renaming and moving rows in the window.
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "app/gui/conversion_list_model.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/rename_editor.h"
#include "profiles/language_texts.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

using Column = ConversionListModel::Column;

class ListEditingWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(MakeFlv("b.flv")),
              QString::fromStdString(MakeFlv("c.flv"))});
    ASSERT_EQ(Captions().size(), 3);
  }

  RenameEditor& Editor() { return Window->Editing().Renamer(); }

  // Opens the editor on `row`, replaces its text by typing, presses Enter.
  void TypeName(int row, const QString& typed) {
    Window->Editing().SelectRow(row);
    Window->Actions().rename->trigger();
    ASSERT_TRUE(Editor().isVisible());
    Editor().selectAll();
    QTest::keyClicks(&Editor(), typed);
    QTest::keyClick(&Editor(), Qt::Key_Return);
  }
};

TEST_F(ListEditingWindowTest, RenameDropsForbiddenCharactersAndRefusesConflicts) {
  std::ofstream(OutFolder() + "/taken.avi") << "someone else's file";

  // Slashes, question marks and the other forbidden characters never arrive.
  TypeName(0, "new/na?me*<x>|\"y\\:");
  EXPECT_EQ(Cell(0, Column::OutputFile), "newnamexy.avi");
  EXPECT_FALSE(Editor().isVisible());
  EXPECT_TRUE(Messages.empty());

  // The name of another row: refused, the editor stays open after Enter.
  TypeName(0, "b");
  EXPECT_EQ(Cell(0, Column::OutputFile), "newnamexy.avi");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages.back().Caption.toStdString(), LanguageTexts().Dialog.CaptionError);
  EXPECT_EQ(Messages.back().Text.toStdString(), "b.avi" + LanguageTexts().Dialog.FilInList);
  EXPECT_TRUE(Editor().isVisible());
  QTest::keyClick(&Editor(), Qt::Key_Escape);
  EXPECT_FALSE(Editor().isVisible());

  // A file already in the output folder: refused.
  TypeName(1, "taken");
  EXPECT_EQ(Cell(1, Column::OutputFile), "b.avi");
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages.back().Text.toStdString(), "taken.avi" + LanguageTexts().Dialog.FileExist);
  QTest::keyClick(&Editor(), Qt::Key_Escape);

  // A row's own current name is accepted as it is.
  TypeName(1, "b");
  EXPECT_EQ(Cell(1, Column::OutputFile), "b.avi");
  EXPECT_EQ(Messages.size(), 2u);
  EXPECT_FALSE(Editor().isVisible());
}

TEST_F(ListEditingWindowTest, LosingTheFocusCommitsTheRename) {
  Window->Editing().SelectRow(2);
  Window->Actions().rename->trigger();
  Editor().selectAll();
  QTest::keyClicks(&Editor(), "renamed");
  Window->Editing().HideRenameEditor();
  EXPECT_EQ(Cell(2, Column::OutputFile), "renamed.avi");
}

TEST_F(ListEditingWindowTest, PressingTheMenuBarCommitsAndHidesTheRename) {
  Window->Editing().SelectRow(1);
  Window->Actions().rename->trigger();
  ASSERT_TRUE(Editor().isVisible());
  Editor().selectAll();
  QTest::keyClicks(&Editor(), "from_menu");
  QTest::mousePress(Window->menuBar(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_FALSE(Editor().isVisible());
  EXPECT_FALSE(Editor().IsOpen());
  EXPECT_EQ(Cell(1, Column::OutputFile), "from_menu.avi");
  QTest::mouseRelease(Window->menuBar(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
}

TEST_F(ListEditingWindowTest, MovingARowKeepsItsRenamedOutputAndItsSelection) {
  TypeName(2, "chosen");
  ASSERT_EQ(Cell(2, Column::OutputFile), "chosen.avi");
  Window->Editing().SelectRow(2);
  ASSERT_TRUE(Window->Actions().up->isEnabled());
  Window->Actions().up->trigger();
  EXPECT_EQ(Captions(), (QStringList{"a.flv", "c.flv", "b.flv"}));
  EXPECT_EQ(Cell(1, Column::OutputFile), "chosen.avi");
  EXPECT_EQ(Window->Editing().SelectedRows(), std::vector<int>{1});

  Window->Actions().up->trigger();
  EXPECT_EQ(Captions(), (QStringList{"c.flv", "a.flv", "b.flv"}));
  // The first row cannot go higher.
  Window->Actions().up->trigger();
  EXPECT_EQ(Captions(), (QStringList{"c.flv", "a.flv", "b.flv"}));

  Window->Editing().SelectRow(1);
  Window->Actions().down->trigger();
  EXPECT_EQ(Captions(), (QStringList{"c.flv", "b.flv", "a.flv"}));
  EXPECT_EQ(Cell(0, Column::OutputFile), "chosen.avi");
  EXPECT_EQ(Cell(2, Column::OutputFile), "a.avi");
  EXPECT_EQ(Window->Editing().SelectedRows(), std::vector<int>{2});
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ListEditingWindowTest, RemoveKeepsTheOtherRowsAndClearShowsTheLogo) {
  Window->Editing().SelectRow(1);
  ActivateWindow();
  Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->setFocus();
  QTest::keyClick(Window->findChild<QTableView*>(QStringLiteral("lvFiles")), Qt::Key_Delete);
  EXPECT_EQ(Captions(), (QStringList{"a.flv", "c.flv"}));
  Window->Actions().clear->trigger();
  EXPECT_TRUE(Captions().isEmpty());
  EXPECT_TRUE(Window->List().LogoShown());
  EXPECT_FALSE(Window->Actions().start->isEnabled());
}

}  // namespace
}  // namespace vexmora::test
