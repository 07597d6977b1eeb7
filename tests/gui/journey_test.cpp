// What people do with the window, from the first file to a failed run, done
// with the keyboard and the mouse only; each journey is checked by what the
// list and the windows on top show and by the files left on disk.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/gui/conversion_list_model.h"
#include "app/gui/title_panel.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/journey_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using Column = ConversionListModel::Column;

QString Q(const std::string& text) { return QString::fromStdString(text); }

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

  ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(Q(first), Q(second)), QStringLiteral("Add file(s)"));
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(WaitForAnswers());
  ASSERT_TRUE(WaitFor([this] { return ColumnTexts(Column::InputFile).size() == 2; }));
  EXPECT_EQ(Lines(ColumnTexts(Column::InputFile)), "first.flv | second.flv");
  Picture(QStringLiteral("two-files"));

  ExpectFileDialog(Q(nested), QStringLiteral("Select folder(not include subdirectories)"));
  ExpectRefusals(QStringLiteral("refused-folder"));
  ASSERT_TRUE(ChooseMenu({"File", "Add folder ( Not include subdirectories )..."}));
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_EQ(Lines(ColumnTexts(Column::InputFile)), "first.flv | second.flv | third.flv");
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Lines(Seen.back().Items), InFolder() + "/nested/notes.txt: Error while parsing header");

  // The Add button opens its menu below itself.
  ExpectFileDialog(Q(nested), QStringLiteral("Select folder(include subdirectories)"));
  ExpectRefusals(QStringLiteral("refused-folder-and-subfolders"));
  Click(Find("btnAdd"));
  auto* addMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(addMenu, nullptr);
  ASSERT_TRUE(ChooseItem(addMenu, QStringLiteral("Add folder ( Include subdirectories )...")));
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
  ExpectFileDialog(Q(input), QStringLiteral("Add file(s)"));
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

}  // namespace
}  // namespace vexmora::test
