// What people do with the window first, done with the keyboard and the
// mouse only: files in, a file edited and converted with the live preview
// on, a run paused, stopped and started again; each journey is checked by
// what the list and the windows on top show and by the files left on disk.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/gui/conversion_list_model.h"
#include "probe/av_probe.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/journey_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

// Journey 1: files come in through the file dialog (Ctrl+O), a folder
// without its subfolders (File menu) and with them (the Add button's menu);
// a file that is not Flash Video is refused with its reason.
TEST_F(JourneyTest, FilesComeInByTheFileDialogAndByFoldersWithAndWithoutSubfolders) {
  const std::string first = MakeFlv("first.flv");
  const std::string second = MakeFlv("second.flv");
  MakeFlv("nested/third.flv");
  MakeFlv("nested/deeper/fourth.flv");
  MakeTextFile("nested/notes.txt");
  const std::string nested = InFolder() + "/nested";
  Journey() = QStringLiteral("1");
  OpenWindow();

  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(QText(first), QText(second)), QStringLiteral("Add file(s)"));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_TRUE(WaitFor([this] { return ColumnTexts(Column::InputFile).size() == 2; }));
  EXPECT_EQ(Lines(ColumnTexts(Column::InputFile)), "first.flv | second.flv");
  Picture(QStringLiteral("two-files"));

  ExpectFileDialog(QText(nested), QStringLiteral("Select folder(not include subdirectories)"));
  ExpectRefusals(QStringLiteral("refused-folder"));
  ASSERT_TRUE(ChooseMenu({"File", "Add folder ( Not include subdirectories )..."}));
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_EQ(Lines(ColumnTexts(Column::InputFile)), "first.flv | second.flv | third.flv");
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Lines(Seen.back().Items), InFolder() + "/nested/notes.txt: Error while parsing header");

  // The Add button opens its menu below itself.
  ExpectFileDialog(QText(nested), QStringLiteral("Select folder(include subdirectories)"));
  ExpectRefusals(QStringLiteral("refused-folder-and-subfolders"));
  ASSERT_TRUE(ChooseFromButtonMenu(Find("btnAdd"), QStringLiteral("Add folder ( Include subdirectories )...")));
  ASSERT_TRUE(WaitForAnswers());
  // A folder's files come before those of its subfolders; a file listed twice gets its own output name.
  EXPECT_EQ(Lines(ColumnTexts(Column::InputFile)), "first.flv | second.flv | third.flv | third.flv | fourth.flv");
  const QStringList outputs = ColumnTexts(Column::OutputFile);
  ASSERT_EQ(outputs.size(), 5);
  EXPECT_NE(outputs[2], outputs[3]);
  EXPECT_TRUE(outputs[3].startsWith(QStringLiteral("third_1.")) ) << outputs[3].toStdString();
  Picture(QStringLiteral("five-files"));
}

// A picture of four coloured quarters, 160x120.
std::string MakeQuadrants(const std::string& path, double seconds) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = seconds;
  params.Picture = TFlvPicture::Quadrants;
  return WriteFlv(params, path);
}

bool Near(QRgb pixel, TRgb colour, int tolerance = 40) {
  return std::abs(qRed(pixel) - colour.R) <= tolerance && std::abs(qGreen(pixel) - colour.G) <= tolerance &&
         std::abs(qBlue(pixel) - colour.B) <= tolerance;
}

// Journey 2: crop, pad, scale and a text set in the editor (Ctrl+E) with the
// live preview on, as it is by default; the converted pictures have the
// geometry set, and the program goes on.
TEST_F(JourneyTest, AFileEditedWithCropPadScaleAndTextConvertsWithThePreviewOn) {
  Journey() = QStringLiteral("2");
  const std::string input = MakeQuadrants(InFolder() + "/quadrants.flv", 6.0);
  OpenWindow();
  // The list's own menu adds files too.
  ExpectFileDialog(QText(input), QStringLiteral("Add file(s)"));
  ASSERT_TRUE(ChooseItem(OpenListMenu(-1), QStringLiteral("Add file(s)...")));
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_EQ(ColumnTexts(Column::InputFile).size(), 1);

  Expect([](QWidget* editor) {
    EXPECT_EQ(editor->objectName(), QStringLiteral("frmOption"));
    auto* pages = editor->findChild<QTabWidget*>(QStringLiteral("pgcOptions"));
    ClickTab(pages, QStringLiteral("Crop & Pad"));
    ClickCheckBox(editor->findChild<QWidget*>(QStringLiteral("chkCrop")));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtCropTop")), QStringLiteral("20"));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtCropLeft")), QStringLiteral("10"));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtCropRight")), QStringLiteral("60"));
    ClickCheckBox(editor->findChild<QWidget*>(QStringLiteral("chkPad")));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtPadTop")), QStringLiteral("8"));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtPadBottom")), QStringLiteral("16"));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtPadLeft")), QStringLiteral("20"));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtPadRight")), QStringLiteral("12"));
    PictureOf(editor, QStringLiteral("crop-and-pad"));
    ClickTab(pages, QStringLiteral("Filter"));
    ClickCheckBox(editor->findChild<QWidget*>(QStringLiteral("chkScale")));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtScale")), QStringLiteral("200:150"));
    ClickTab(pages, QStringLiteral("Add Text & Image"));
    ClickCheckBox(editor->findChild<QWidget*>(QStringLiteral("chkAddTxt")));
    TypeInto(editor->findChild<QWidget*>(QStringLiteral("edtHookTxt")), QStringLiteral("Vexmora"));
    PictureOf(editor, QStringLiteral("text"));
    Click(editor->findChild<QWidget*>(QStringLiteral("btnOk")));
    EXPECT_FALSE(editor->isVisible()) << "Finish did not close the editor";
  });
  ClickRow(0);
  Press(Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());

  // The first picture of the run makes its preview tab; the user pauses to look at it.
  auto* tabs = Find<QTabWidget>("pcRealtime");
  ASSERT_NE(tabs, nullptr);
  bool looked = false;
  const QMetaObject::Connection firstPicture = QObject::connect(tabs, &QTabWidget::currentChanged, [&] {
    if (std::exchange(looked, true)) return;
    QTimer::singleShot(0, [this] { Click(Find("btnPause")); });
  });
  ExpectMessage();  // the end of the run
  Press(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return looked || !Core->Busy(); }));
  if (looked && Core->Converting()) {
    ASSERT_TRUE(WaitFor([this] { return Find<QPushButton>("btnResume")->isEnabled(); }));
    WaitFor([tabs] { return tabs->count() > 0 && tabs->currentWidget()->isVisible(); }, 5000);
    Picture(QStringLiteral("paused-with-preview"));
    // The paused file is not counted as done beside Start.
    EXPECT_TRUE(Find<QLabel>("lblBatchProgress")->text().startsWith(QStringLiteral("0 of 1 file\n")))
        << Find<QLabel>("lblBatchProgress")->text().toStdString();
    Click(Find("btnResume"));
  }
  QObject::disconnect(firstPicture);
  ASSERT_TRUE(WaitForAnswers(120000));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Seen.back().Text.toStdString(), "All files conversion are completed.");
  Picture(QStringLiteral("converted"));

  // Cropped to 90x100, scaled to 200x150, padded by 20/12 and 8/16.
  const std::string output = OutFolder() + "/" + ColumnTexts(Column::OutputFile)[0].toStdString();
  ASSERT_TRUE(fs::exists(output)) << output;
  const QImage picture = DecodedPictureOf(output, 30);
  ASSERT_EQ(picture.width(), 232);
  ASSERT_EQ(picture.height(), 174);
  EXPECT_TRUE(Near(picture.pixel(10, 80), {0, 0, 0})) << "left pad";
  EXPECT_TRUE(Near(picture.pixel(100, 3), {0, 0, 0})) << "top pad";
  EXPECT_TRUE(Near(picture.pixel(226, 80), {0, 0, 0})) << "right pad";
  EXPECT_TRUE(Near(picture.pixel(100, 166), {0, 0, 0})) << "bottom pad";
  EXPECT_TRUE(Near(picture.pixel(60, 45), QuadrantColours[0]));
  EXPECT_TRUE(Near(picture.pixel(205, 45), QuadrantColours[1]));
  EXPECT_TRUE(Near(picture.pixel(60, 130), QuadrantColours[2]));
  EXPECT_TRUE(Near(picture.pixel(205, 130), QuadrantColours[3]));

  // The program goes on: the file dialog opens again.
  Expect([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_EQ(Seen.back().Class.toStdString(), "QFileDialog");
}

// The run commands as a person sees them: what can be pressed now.
struct TRunButtons {
  bool Start, Stop, Pause, Resume, Add;
};
std::string Describe(const TRunButtons& buttons) {
  return std::string("start ") + (buttons.Start ? "on" : "off") + ", stop " + (buttons.Stop ? "on" : "off") +
         ", pause " + (buttons.Pause ? "on" : "off") + ", resume " + (buttons.Resume ? "on" : "off") + ", add " +
         (buttons.Add ? "on" : "off");
}

// Journey 3: start, pause, resume, stop one file, stop all, start again; the
// buttons follow every step, the list shows each file's figures, and the
// files on disk are what the list says.
TEST_F(JourneyTest, ARunIsPausedResumedStoppedAndStartedAgain) {
  Journey() = QStringLiteral("3");
  QStringList inputs;
  for (const char* name : {"one.flv", "two.flv", "three.flv"})
    inputs << QText(MakeFlv(name, 8.0));
  OpenWindow();
  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(inputs[0], inputs[1], inputs[2]));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_EQ(ColumnTexts(Column::InputFile).size(), 3);
  const QStringList estimates = ColumnTexts(Column::OutputSize);
  const auto buttons = [this] {
    return TRunButtons{Find("btnStart")->isEnabled(), Find("btnStop")->isEnabled(), Find("btnPause")->isEnabled(),
                       Find("btnResume")->isEnabled(), Find("btnAdd")->isEnabled()};
  };
  EXPECT_EQ(Describe(buttons()), "start on, stop off, pause off, resume off, add on");

  // Two files at a time: the third waits. Pause holds both, Resume lets them go.
  Press(Qt::Key_Return, Qt::ControlModifier);
  Click(Find("btnPause"));
  EXPECT_EQ(Describe(buttons()), "start off, stop on, pause off, resume on, add off");
  Picture(QStringLiteral("paused"));
  Click(Find("btnResume"));
  EXPECT_EQ(Describe(buttons()), "start off, stop on, pause on, resume off, add off");
  Click(Find("btnPause"));

  // The first file is stopped from the Stop button's menu; the third takes its place, held as well.
  ClickRow(0);
  ASSERT_TRUE(ChooseFromButtonMenu(Find("btnStop"), QStringLiteral("Stop Selected")));
  const auto outcome = [this](int row) {
    const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
    return model->data(model->index(row, Column::Progress), ConversionListModel::OutcomeRole).toString().toStdString();
  };
  ASSERT_TRUE(WaitFor([&] { return outcome(0) == "Stopped"; }));
  EXPECT_EQ(Describe(buttons()), "start off, stop on, pause off, resume on, add off");
  Click(Find("btnStop"));  // Stop All: no notice follows
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Describe(buttons()), "start on, stop off, pause off, resume off, add on");
  Picture(QStringLiteral("stopped"));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(outcome(row), "Stopped") << row;
    const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
    EXPECT_EQ(model->data(model->index(row, Column::Progress), Qt::ToolTipRole).toString().toStdString(),
              "Users to stop conversion.") << row;
  }

  // Started again: the waiting file shows nothing of the last run.
  Press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(Cell(2, Column::Progress).toStdString(), "0");
  EXPECT_EQ(Cell(2, Column::Times).toStdString(), "00:00/00:00");
  EXPECT_EQ(Cell(2, Column::OutputSize), estimates[2]);
  ExpectMessage();
  ASSERT_TRUE(WaitForAnswers(120000));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Seen.back().Text.toStdString(), "All files conversion are completed.");
  EXPECT_EQ(Describe(buttons()), "start on, stop off, pause off, resume off, add on");
  Picture(QStringLiteral("converted"));

  // Every file converted whole, under the name its row shows.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, Column::Progress).toStdString(), "100");
    const fs::path output = fs::path(OutFolder()) / Cell(row, Column::OutputFile).toStdString();
    ASSERT_TRUE(fs::exists(output)) << output;
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadFile(output.string()));
    EXPECT_NEAR(probe.GetFileStreamInfo().Duration / 1e6, 8.0, 0.3);
    // The size the row shows is that of the file, to the hundredth of a megabyte.
    const double shown = Cell(row, Column::OutputSize).chopped(2).toDouble();
    EXPECT_NEAR(shown, static_cast<double>(fs::file_size(output)) / 1024 / 1024, 0.01);
  }
}

}  // namespace
}  // namespace vexmora::test
