// Journeys through merges, names and folders: both kinds of merge, renames,
// a saved profile and the output folder, checked by the list and the files
// on disk.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <vector>

#include "app/gui/conversion_list_model.h"
#include "app/gui/desktop_actions.h"
#include "tests/gui/journey_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

// Journey 4: both kinds of merge, each followed by the window as usable as
// before: another file comes in with Ctrl+O.
TEST_F(JourneyTest, BothKindsOfMergeLeaveTheWindowUsable) {
  Journey() = QStringLiteral("4");
  const std::string first = MakeFlv("first.flv", 1.0);
  const std::string second = MakeFlv("second.flv", 1.0);
  const std::string third = MakeFlv("third.flv", 1.0);
  OpenWindow();
  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(QText(first), QText(second)));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());

  // The inputs joined directly (the kind chosen at start).
  ClickCheckBox(Find("chkMergeAll"));
  ASSERT_EQ(ColumnTexts(Column::InputFile).size(), 3);
  EXPECT_EQ(Cell(2, Column::InputFile).toStdString(), "[Above All]");
  EXPECT_EQ(Find<QComboBox>("cbxMergeAll")->currentText().toStdString(), "Merge the input files in the list");
  EXPECT_EQ(RunToTheClosingMessage(), "All files conversion are completed.");
  // Nothing has to be clicked for the commands to come back.
  EXPECT_TRUE(Find("btnStart")->isEnabled());
  EXPECT_TRUE(Find("btnAdd")->isEnabled());
  EXPECT_TRUE(Find("chkMergeAll")->isEnabled());
  const QString mergedFirst = Cell(2, Column::OutputFile);
  EXPECT_NEAR(DurationOf(fs::path(OutFolder()) / mergedFirst.toStdString()), 2.0, 0.3);
  Picture(QStringLiteral("inputs-merged"));

  // The converted files joined: the kind is chosen from its box with the keys.
  auto* kind = Find<QComboBox>("cbxMergeAll");
  Click(kind);
  ASSERT_TRUE(WaitFor([kind] { return kind->view()->isVisible(); }, 5000));
  QTest::keyClick(kind->view(), Qt::Key_Up);
  QTest::keyClick(kind->view(), Qt::Key_Return);
  EXPECT_EQ(kind->currentText().toStdString(), "Merge the output files in the list");
  EXPECT_EQ(RunToTheClosingMessage(), "All files conversion are completed.");
  EXPECT_TRUE(Find("btnStart")->isEnabled());
  EXPECT_TRUE(Find("btnAdd")->isEnabled());
  // The first merged file stays; the second took the next free name, and the row says so.
  const QString mergedSecond = Cell(2, Column::OutputFile);
  EXPECT_NE(mergedSecond, mergedFirst);
  EXPECT_NEAR(DurationOf(fs::path(OutFolder()) / mergedFirst.toStdString()), 2.0, 0.3);
  EXPECT_NEAR(DurationOf(fs::path(OutFolder()) / mergedSecond.toStdString()), 2.0, 0.3);
  const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
  EXPECT_EQ(model->data(model->index(2, Column::OutputFile), Qt::ToolTipRole).toString().toStdString(),
            "Saved as " + mergedSecond.toStdString() + ": " + mergedFirst.toStdString() + " was already there.");
  for (int row = 0; row < 2; ++row)
    EXPECT_NEAR(DurationOf(fs::path(OutFolder()) / Cell(row, Column::OutputFile).toStdString()), 1.0, 0.2) << row;
  Picture(QStringLiteral("outputs-merged"));

  // The window goes on taking files; the merge row stays last.
  ExpectFileDialog(QText(third));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_EQ(Lines(ColumnTexts(Column::InputFile)), "first.flv | second.flv | third.flv | [Above All]");
  Picture(QStringLiteral("third-file-added"));
}

// Journey 5: a missing output folder sends the user to the options, where a
// new one is chosen; outputs renamed with F2 (a good name, one another row
// uses, one too long, a reserved one); a profile saved under an unusual
// title; another output folder chosen in the options; the run writes the
// renamed files with that profile into that folder.
TEST_F(JourneyTest, RenamesAProfileAndANewOutputFolderReachTheFilesOnDisk) {
  Journey() = QStringLiteral("5");
  const std::string first = MakeFlv("first.flv", 1.0);
  const std::string second = MakeFlv("second.flv", 1.0);
  const std::string firstFolder = Folder.File("first-out");
  const std::string secondFolder = Folder.File("second-out");
  fs::create_directories(firstFolder);
  fs::create_directories(secondFolder);
  OpenWindow();
  std::vector<QString> opened;
  Window->Desktop().OpenInFileManager = [&opened](const QString& folder) { opened.push_back(folder); };

  // The output folder was removed since the program started.
  fs::remove_all(OutFolder());
  ExpectMessage();
  Expect([this](QWidget* options) {
    EXPECT_EQ(options->objectName(), QStringLiteral("frmMainSet"));
    auto* pages = options->findChild<QTabWidget*>(QStringLiteral("pgcOptions"));
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabGeneral")) << "not on the output folder's page";
    PictureOf(options, QStringLiteral("options-on-output-page"));
    Click(options->findChild<QWidget*>(QStringLiteral("btnOutPath")));
    Click(options->findChild<QWidget*>(QStringLiteral("btnOK")));
  });
  ExpectFileDialog(QText(firstFolder));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_GE(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Text.toStdString(), " Video/Audio Output folder is invalid! you need to selete a valid Directory. ");
  EXPECT_EQ(Find<QLineEdit>("edOutPath")->text().toStdString(), firstFolder);

  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(QText(first), QText(second)));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_EQ(ColumnTexts(Column::InputFile).size(), 2);

  // F2: a good name is taken; one the other row has, one too long and a reserved one are refused.
  RenameWithF2(0, QStringLiteral("Ferien am Meer"));
  EXPECT_EQ(Cell(0, Column::OutputFile).toStdString(), "Ferien am Meer.avi");
  AnswerExtraMessages = true;
  const struct {
    QString Typed;
    std::string Refusal;
  } refused[] = {
      {QStringLiteral("Ferien am Meer"), "Ferien am Meer.avi : This file has been in the list, can not be renamed. "},
      {QString(300, QLatin1Char('x')),
       std::string(40, 'x') + "... : This name is too long: a file name holds at most 255 bytes, this one 304."},
      {QStringLiteral(".~temp"), ".~temp.avi : This name is reserved, choose another one."},
  };
  for (const auto& attempt : refused) {
    SCOPED_TRACE(attempt.Refusal);
    const std::size_t seenBefore = Seen.size();
    ExpectMessage();
    RenameWithF2(1, attempt.Typed);
    ASSERT_TRUE(WaitForAnswers());
    ASSERT_GT(Seen.size(), seenBefore);
    EXPECT_EQ(Seen[seenBefore].Text.toStdString(), attempt.Refusal);
    EXPECT_EQ(Cell(1, Column::OutputFile).toStdString(), "second.avi");
    if (QWidget* editor = Find("edtFinalFilename"); editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
  }
  AnswerExtraMessages = false;
  // The Rename button does the same as F2.
  ClickRow(1);
  Click(Find("btnRename"));
  ASSERT_TRUE(Find("edtFinalFilename")->isVisible());
  TypeInto(Find("edtFinalFilename"), QStringLiteral("Ferien am See"));
  QTest::keyClick(Find("edtFinalFilename"), Qt::Key_Return);
  EXPECT_EQ(Cell(1, Column::OutputFile).toStdString(), "Ferien am See.avi");

  // Both rows take a profile saved under a title with letters beyond ASCII and signs.
  const QString title = QStringLiteral("Größe ½ – Sommer (Ü-Test) #1");
  Expect([this](QWidget* editor) {
    EXPECT_EQ(editor->objectName(), QStringLiteral("frmSettings"));
    Click(editor->findChild<QWidget*>(QStringLiteral("btnSaveAs")));
    PictureOf(editor, QStringLiteral("profile-saved"));
    Click(editor->findChild<QWidget*>(QStringLiteral("btnOK")));
  });
  Expect([title](QWidget* naming) {
    EXPECT_EQ(naming->objectName(), QStringLiteral("frmUserDefined"));
    TypeInto(naming->findChild<QWidget*>(QStringLiteral("edTitle")), title);
    Click(naming->findChild<QWidget*>(QStringLiteral("btnOk")));
  });
  ClickRow(0);
  ClickRow(1, Qt::ControlModifier);
  Click(Find("btnSettings"));
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_EQ(Find<QComboBox>("cbxProfile1")->currentText().toStdString(), "User defined");
  EXPECT_EQ(Find<QComboBox>("cbxProfile2")->currentText(), title);

  // Another output folder, chosen in the options, takes the files already listed.
  Expect([](QWidget* options) {
    Click(options->findChild<QWidget*>(QStringLiteral("btnOutPath")));
    Click(options->findChild<QWidget*>(QStringLiteral("btnOK")));
  });
  ExpectFileDialog(QText(secondFolder));
  Click(Find("btnOptions"));
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_EQ(Find<QLineEdit>("edOutPath")->text().toStdString(), secondFolder);

  EXPECT_EQ(RunToTheClosingMessage(), "All files conversion are completed.");
  Picture(QStringLiteral("converted"));
  for (int row = 0; row < 2; ++row) {
    const std::string name = Cell(row, Column::OutputFile).toStdString();
    EXPECT_NEAR(DurationOf(fs::path(secondFolder) / name), 1.0, 0.2) << name;
  }
  EXPECT_EQ(Cell(0, Column::OutputFile).toStdString().rfind("Ferien am Meer.", 0), 0u);
  EXPECT_EQ(Cell(1, Column::OutputFile).toStdString().rfind("Ferien am See.", 0), 0u);
  EXPECT_TRUE(fs::is_empty(firstFolder)) << "a file went to the folder chosen before";

  // The list's menu opens the folder the files went to.
  ASSERT_TRUE(ChooseItem(OpenListMenu(0), QStringLiteral("Open output folder")));
  // After the run (the action chosen in the options) and from the menu.
  EXPECT_EQ(Lines(QStringList(opened.begin(), opened.end())), secondFolder + " | " + secondFolder);
}

}  // namespace
}  // namespace vexmora::test
