// Journeys where not everything converts: the list and the closing window
// say which files failed and why, and the files on disk match.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/gui/conversion_list_model.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/journey_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;


// Journey 6: one file padded beyond what its encoder takes, one cut short,
// one that is fine; the run goes on, the rows and the closing window tell.
TEST_F(JourneyTest, ARunWhereFilesFailTellsWhichAndWhy) {
  Journey() = QStringLiteral("6");
  const std::string good = MakeFlv("good.flv", 1.0);
  const std::string padded = MakeFlv("padded.flv", 1.0);
  // Half of a four-second file: its header still says four seconds.
  const std::string whole = MakeFlv("whole.flv", 4.0);
  const std::string cut = InFolder() + "/cut.flv";
  fs::copy_file(whole, cut);
  fs::resize_file(cut, fs::file_size(whole) / 2);
  OpenWindow();
  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(QText(good), QText(padded), QText(cut)));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_EQ(ColumnTexts(Column::InputFile).size(), 3);

  // The second file for phones: H.263 takes only a few picture sizes, and pads make another.
  ClickRow(1);
  auto* groups = Find<QComboBox>("cbxProfile1");
  Click(groups);
  ASSERT_TRUE(WaitFor([groups] { return groups->view()->isVisible(); }, 5000));
  while (groups->view()->currentIndex().data().toString() != QStringLiteral("Mobile Phone (3GP)") &&
         groups->view()->currentIndex().row() + 1 < groups->count())
    QTest::keyClick(groups->view(), Qt::Key_Down);
  QTest::keyClick(groups->view(), Qt::Key_Return);
  ASSERT_EQ(Find<QComboBox>("cbxProfile2")->currentText().toStdString(), "3GP - H.263 (176x144)");
  EXPECT_EQ(Cell(1, Column::OutputFile).toStdString(), "padded.3gp");
  Expect([](QWidget* editor) {
    auto* pages = editor->findChild<QTabWidget*>(QStringLiteral("pgcOptions"));
    ClickTab(pages, QStringLiteral("Crop & Pad"));
    ClickCheckBox(editor->findChild<QWidget*>(QStringLiteral("chkPad")));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtPadTop")), QStringLiteral("8"));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtPadBottom")), QStringLiteral("8"));
    Click(editor->findChild<QWidget*>(QStringLiteral("btnOk")));
  });
  Press(Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());

  // The failure is told as it happens, naming the file and the settings the encoder refused.
  const std::string refused =
      "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as bit_rate, "
      "rate, width or height (h263: the picture is 176x160 after pad top 8, pad bottom 8)";
  ExpectMessage();
  Expect([](QWidget* finished) {
    EXPECT_EQ(finished->objectName(), QStringLiteral("frmFinished"));
    PictureOf(finished, QStringLiteral("closing-window"));
    QTest::keyClick(finished, Qt::Key_Return);
  });
  Press(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers(120000));
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(Seen.size(), 4u);
  EXPECT_EQ(Seen[2].Text.toStdString(), "padded.flv: " + refused);
  // The closing window: how many converted, which did not and why.
  EXPECT_EQ(Seen[3].Text.toStdString(),
            "1 of 3 files were converted.\nThe following file conversion process is stopped abnormally:");
  EXPECT_EQ(Lines(Seen[3].Items), "1. " + padded + " -- Failed: " + refused + " | 2. " + cut +
                                      " -- Only 00:02 of 00:04 could be read: the input ends early or is damaged.");
  Picture(QStringLiteral("after-run"));

  // The rows say it too: a word in the progress cell, why in the tooltip.
  const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
  const auto shown = [model](int row, int role) {
    return model->data(model->index(row, Column::Progress), role).toString().toStdString();
  };
  EXPECT_EQ(shown(0, ConversionListModel::OutcomeRole), "");
  EXPECT_EQ(shown(0, Qt::DisplayRole), "100");
  EXPECT_EQ(shown(1, ConversionListModel::OutcomeRole), "Failed");
  EXPECT_EQ(Cell(1, Column::OutputFile).toStdString(), "") << "no file was written";
  EXPECT_EQ(shown(1, Qt::ToolTipRole), "Failed: " + refused);
  EXPECT_EQ(shown(2, ConversionListModel::OutcomeRole), "Incomplete");
  EXPECT_EQ(shown(2, Qt::ToolTipRole), "Only 00:02 of 00:04 could be read: the input ends early or is damaged.");

  // On disk: the good file whole, nothing for the failed one, what could be read of the cut one.
  EXPECT_NEAR(DurationOf(fs::path(OutFolder()) / "good.avi"), 1.0, 0.2);
  EXPECT_FALSE(fs::exists(fs::path(OutFolder()) / "padded.3gp"));
  const double cutLength = DurationOf(fs::path(OutFolder()) / "cut.avi");
  EXPECT_GT(cutLength, 1.0);
  EXPECT_LT(cutLength, 3.0);
}

// The output folder is removed and made again while the files convert (held
// by Pause meanwhile): their outputs are gone, and the window says so instead
// of listing files that are not there.
TEST_F(JourneyTest, OutputsRemovedDuringTheRunAreFailuresOfTheirRows) {
  Journey() = QStringLiteral("6-folder-removed");
  const std::string first = MakeFlv("first.flv", 2.0);
  const std::string second = MakeFlv("second.flv", 2.0);
  OpenWindow();
  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(QText(first), QText(second)));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());

  Press(Qt::Key_Return, Qt::ControlModifier);
  Click(Find("btnPause"));
  fs::remove_all(OutFolder());
  fs::create_directories(OutFolder());
  Expect([](QWidget* finished) {
    EXPECT_EQ(finished->objectName(), QStringLiteral("frmFinished"));
    PictureOf(finished, QStringLiteral("closing-window"));
    QTest::keyClick(finished, Qt::Key_Return);
  });
  Click(Find("btnResume"));
  ASSERT_TRUE(WaitForAnswers(120000));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Seen.back().Text.toStdString(),
            "0 of 2 files were converted.\nThe following file conversion process is stopped abnormally:");
  ASSERT_EQ(Seen.back().Items.size(), 2);
  EXPECT_NE(Seen.back().Items[0].indexOf(QStringLiteral(" is gone")), -1) << Seen.back().Items[0].toStdString();
  Picture(QStringLiteral("after-run"));
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(Cell(row, Column::OutputFile).toStdString(), "") << "the list names no file that is not there";
    const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
    EXPECT_EQ(model->data(model->index(row, Column::Progress), ConversionListModel::OutcomeRole).toString().toStdString(),
              "Failed");
  }
  EXPECT_TRUE(fs::is_empty(OutFolder()));
}

// A file that has converted is not stopped by selecting it and choosing
// Stop Selected while the run goes on: it is no "stopped abnormally" file.
TEST_F(JourneyTest, StopSelectedLeavesAFileThatHasConverted) {
  Journey() = QStringLiteral("6-stop-converted");
  const std::string shortFile = MakeFlv("short.flv", 0.5);
  const std::string longFile = MakeFlv("long.flv", 12.0);
  Core->SetThreadCount(1);  // the long file waits for the short one
  OpenWindow();
  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(QText(shortFile), QText(longFile)));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());

  // When the short file shows 100%, the user selects it and stops it.
  bool tried = false;
  QObject::connect(Find<QTableView>("lvFiles")->model(), &QAbstractItemModel::dataChanged, Window.get(), [&] {
    if (tried || Cell(0, Column::Progress) != QStringLiteral("100")) return;
    tried = true;
    QTimer::singleShot(0, Window.get(), [this] {
      ClickRow(0);
      ChooseMenu({"Actions", "Stop Selected"});
    });
  });
  ExpectMessage();
  Press(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers(120000));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(tried);
  // Nothing was stopped: the run ends with the completion text, and the file is whole.
  EXPECT_EQ(Seen.back().Class.toStdString(), "QMessageBox");
  EXPECT_EQ(Seen.back().Text.toStdString(), "All files conversion are completed.");
  EXPECT_NEAR(DurationOf(fs::path(OutFolder()) / "short.avi"), 0.5, 0.15);
}

}  // namespace
}  // namespace vexmora::test
