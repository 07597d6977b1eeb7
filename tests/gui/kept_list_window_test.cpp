// The list kept between program runs, with the window driven as a person
// does: the question after an unclean end answered with keys, the Options
// box that keeps the list after a clean end, a damaged list file set aside;
// and the whole run's progress in the title and beside the Start button.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "app/core/kept_list.h"
#include "app/gui/conversion_list_model.h"
#include "app/gui/kept_list_control.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/picture_button.h"
#include "app/gui/rename_editor.h"
#include "app/gui/run_panel.h"
#include "app/gui/title_panel.h"
#include "platform/text_file.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/pages/options_window_pages.h"
#include "app/gui/editors/dialogs/options_window.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using Column = ConversionListModel::Column;

class KeptListWindowTest : public MainWindowTest {
 protected:
  KeptListWindowTest() { Setup.KeptListFile = ListFile(); }
  ~KeptListWindowTest() override { SetQuestionAnswerer(nullptr); }

  std::string ListFile() const { return Folder.File("program/ConversionList.json"); }

  // Opens the window and takes its start's last step, as the program does.
  void StartProgram() {
    OpenWindow();
    Window->KeptList()->RestoreAtStart();
  }

  // The program ends (the window already closed, or killed: not closed) and
  // starts again: the settings read anew, a new core, a new window.
  void RestartProgram() {
    Window.reset();
    Core.reset();
    Files = std::make_unique<TProgramFiles>(Folder.File("program"));
    ASSERT_TRUE(Files->Start(false).Ok);
    Core = std::make_unique<TAppCore>(Files->Profiles().Table(), *Loop);
    ASSERT_TRUE(Core->LoadLibraries());
    Core->SetOutputFolder(OutFolder());
    Core->SetThreadCount(1);
    Core->SetAfterConverterDone(acNoAction);
    Core->SetTimings({std::chrono::milliseconds(100), std::chrono::milliseconds(20), std::chrono::milliseconds(50)});
    Setup.Core = Core.get();
    Setup.Files = Files.get();
  }

  void Quit() {
    ActivateWindow();
    QTest::keyClick(Window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([this] { return !Window->isVisible(); }));
  }

  // A start that must ask nothing.
  void NoQuestionExpected() {
    SetQuestionAnswerer([](const QString&, const QString& text) {
      ADD_FAILURE() << "asked: " << text.toStdString();
      return false;
    });
  }

  void AnswerNextQuestionWithKey(Qt::Key key, QString* asked) {
    OnNextModal([key, asked](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      *asked = box->windowTitle() + "|" + box->text();
      QTest::keyClick(box, key);
    });
  }

  int64_t ModifiedOf(const std::string& path) const {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec : -1;
  }
};

TEST_F(KeptListWindowTest, AfterACleanExitTheListStartsEmpty) {
  StartProgram();
  AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(MakeFlv("b.flv"))});
  ASSERT_TRUE(WaitFor([this] { return fs::exists(ListFile()); }));
  Quit();
  EXPECT_FALSE(fs::exists(ListFile()));

  RestartProgram();
  NoQuestionExpected();
  StartProgram();
  EXPECT_EQ(Core->RowCount(), 0);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(KeptListWindowTest, KeepTheListBetweenStartsBringsItBackWithoutAQuestion) {
  StartProgram();
  AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(MakeFlv("b.flv"))});
  // The second file's output renamed: a click on its row, F2, the name, Enter.
  QTableView* view = Window->findChild<QTableView*>(QStringLiteral("lvFiles"));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
  QTest::keyClick(view, Qt::Key_F2);
  RenameEditor& editor = Window->Editing().Renamer();
  ASSERT_TRUE(editor.isVisible());
  QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&editor, "second");
  QTest::keyClick(&editor, Qt::Key_Return);
  ASSERT_EQ(Cell(1, Column::OutputFile), "second.avi");
  // Options, General page: tick the box with the mouse, OK with Enter.
  OnNextModal([](QWidget* modal) {
    auto* options = qobject_cast<OptionsWindow*>(modal);
    ASSERT_NE(options, nullptr);
    options->ShowGeneralPage();
    QCheckBox* box = options->general->chbKeepList;
    EXPECT_EQ(box->text().toStdString(), "Keep the list between starts");
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    QTest::keyClick(options, Qt::Key_Return);
  });
  QTest::mouseClick(Window->Title().btnOptions, Qt::LeftButton);
  EXPECT_TRUE(Files->Settings().KeepList);
  Quit();
  ASSERT_TRUE(fs::exists(ListFile()));

  RestartProgram();
  NoQuestionExpected();
  StartProgram();
  EXPECT_EQ(Captions(), (QStringList{"a.flv", "b.flv"}));
  EXPECT_EQ(Cell(1, Column::OutputFile), "second.avi");
  EXPECT_TRUE(Window->Actions().start->isEnabled());
  EXPECT_TRUE(Messages.empty());
}

// The program ends without closing its window (as after a crash or a
// kill): the next start asks, Enter says yes, the rows done come back done
// and the next run converts only the file that was not.
TEST_F(KeptListWindowTest, AfterAnUncleanEndTheQuestionBringsTheListBackWithItsRowsDone) {
  Core->SetThreadCount(1);
  StartProgram();
  AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(MakeFlv("b.flv"))});
  ActivateWindow();
  QTest::keyClick(Window.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(Core->Converting());
  ASSERT_TRUE(WaitForRunEnd());
  AddFiles({QString::fromStdString(MakeFlv("c.flv"))});
  ASSERT_TRUE(WaitFor([this] { return ReadKeptList(ListFile()).List.Rows.size() == 3; }));
  const int64_t aModified = ModifiedOf(OutFolder() + "/a.avi");
  const int64_t bModified = ModifiedOf(OutFolder() + "/b.avi");

  RestartProgram();  // without Quit
  QString asked;
  AnswerNextQuestionWithKey(Qt::Key_Return, &asked);
  StartProgram();
  EXPECT_EQ(asked, "Vexmora|Restore the list from last time?");
  EXPECT_EQ(Captions(), (QStringList{"a.flv", "b.flv", "c.flv"}));
  EXPECT_EQ(Cell(0, Column::Progress), "100");
  EXPECT_EQ(Cell(1, Column::Progress), "100");
  EXPECT_EQ(Cell(2, Column::Progress), "");
  EXPECT_TRUE(Window->Actions().start->isEnabled());

  ActivateWindow();
  QTest::keyClick(Window.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(Core->Converting());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(fs::exists(OutFolder() + "/c.avi"));
  EXPECT_EQ(ModifiedOf(OutFolder() + "/a.avi"), aModified);
  EXPECT_EQ(ModifiedOf(OutFolder() + "/b.avi"), bModified);
  EXPECT_FALSE(fs::exists(OutFolder() + "/a_1.avi"));
}

TEST_F(KeptListWindowTest, NoToTheQuestionStartsEmptyAndForgetsTheList) {
  StartProgram();
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  ASSERT_TRUE(WaitFor([this] { return ReadKeptList(ListFile()).List.Rows.size() == 1; }));

  RestartProgram();
  QString asked;
  AnswerNextQuestionWithKey(Qt::Key_Escape, &asked);
  StartProgram();
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_EQ(Core->RowCount(), 0);
  EXPECT_FALSE(fs::exists(ListFile()));

  RestartProgram();
  NoQuestionExpected();
  StartProgram();
  EXPECT_EQ(Core->RowCount(), 0);
}

TEST_F(KeptListWindowTest, ADamagedListFileIsSetAsideWithAMessage) {
  const std::string damaged = std::string("{\"format\": \"Vexmora conversion list\", \"rows\": [") + std::string(40, '\0');
  ASSERT_TRUE(ReplaceFileContent(ListFile(), damaged));
  NoQuestionExpected();
  StartProgram();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TMessageKind::Warning);
  const std::string text = Messages[0].Text.toStdString();
  EXPECT_NE(text.find("set aside as " + ListFile() + ".damaged"), std::string::npos) << text;
  EXPECT_NE(text.find(ListFile() + " is damaged"), std::string::npos) << text;
  EXPECT_EQ(ReadFileWhole(ListFile() + ".damaged").Bytes, damaged);
  EXPECT_EQ(Core->RowCount(), 0);

  // The window works on, and keeps its new list.
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  EXPECT_TRUE(WaitFor([this] { return ReadKeptList(ListFile()).List.Rows.size() == 1; }));
}

TEST_F(KeptListWindowTest, FilesThatCannotComeBackAreListedInOneMessage) {
  StartProgram();
  const std::string gone = MakeFlv("gone.flv");
  AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(gone)});
  ASSERT_TRUE(WaitFor([this] { return ReadKeptList(ListFile()).List.Rows.size() == 2; }));
  fs::remove(gone);

  RestartProgram();
  QString asked;
  AnswerNextQuestionWithKey(Qt::Key_Return, &asked);
  StartProgram();
  EXPECT_EQ(Captions(), QStringList{"a.flv"});
  ASSERT_EQ(Messages.size(), 1u);
  const std::string text = Messages[0].Text.toStdString();
  EXPECT_EQ(text.rfind(LanguageTexts().Dialog.ListNotRestored + "\n" + gone, 0), 0u) << text;
}

// The run held by the user where the figures are known: the first file
// (one second) done, the second (thirty seconds) just begun. Pause is
// pressed as soon as the first file shows 100: thirty seconds of video do
// not go by in that moment.
TEST_F(KeptListWindowTest, TheTitleAndTheLabelBesideStartShowTheWholeRunsProgress) {
  Core->SetThreadCount(1);
  Setup.KeptListFile.clear();  // not needed here
  OpenWindow();
  QLabel* label = Window->Run().lblBatchProgress;
  AddFiles({QString::fromStdString(MakeFlv("one.flv", 1.0)), QString::fromStdString(MakeFlv("thirty.flv", 30.0))});
  EXPECT_EQ(Window->windowTitle(), "Vexmora");
  EXPECT_TRUE(label->text().isEmpty());

  ActivateWindow();
  QTest::keyClick(Window.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(Core->Converting());
  ASSERT_TRUE(WaitFor([&] { return Cell(0, Column::Progress) == "100"; }));
  QTest::mouseClick(Window->Run().btnPause, Qt::LeftButton);
  ASSERT_TRUE(Core->Paused());
  ASSERT_TRUE(WaitFor([&] { return label->text().startsWith("1 of 2 files"); }));
  // One second of 31 is done, plus what the second file shows of its thirty.
  const int shown = Cell(1, Column::Progress).toInt();
  EXPECT_LT(shown, 50);
  const int percent = (100 + 30 * shown) / 31;
  const QRegularExpression left(QStringLiteral("^%1 %, \\d\\d:\\d\\d left$").arg(percent));
  const QStringList lines = label->text().split('\n');
  ASSERT_EQ(lines.size(), 2) << label->text().toStdString();
  EXPECT_EQ(lines[0], "1 of 2 files");
  EXPECT_TRUE(left.match(lines[1]).hasMatch()) << lines[1].toStdString();
  EXPECT_EQ(Window->windowTitle(), lines[1] + " - Vexmora");
  // Beside the Start button, in the run panel.
  EXPECT_EQ(label->parentWidget(), &Window->Run());
  EXPECT_LT(std::abs(label->geometry().center().y() - Window->Run().btnStart->geometry().center().y()), 20);
  EXPECT_LT(label->geometry().right(), Window->Run().btnStart->geometry().left());

  QTest::mouseClick(Window->Run().btnResume, Qt::LeftButton);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Window->windowTitle(), "Vexmora");
  EXPECT_TRUE(label->text().isEmpty());
}

}  // namespace
}  // namespace vexmora::test
