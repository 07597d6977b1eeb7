// Refusals that keep the user's text on screen: an edit the engine would not
// convert stays in the option editor with its reason (also for a file being
// added in wizard mode), and a refused rename stays in the rename editor.
// Everything is done with the mouse and the keyboard.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/gui/conversion_list_model.h"
#include "app/gui/editor_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/run_mode_dialog.h"
#include "probe/av_probe.h"
#include "app/gui/editors/dialogs/option_editor.h"
#include "app/gui/editors/pages/option_editor_pages.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class RefusalsTest : public MainWindowTest {
 protected:
  QTableView& List() { return *Window->findChild<QTableView*>(QStringLiteral("lvFiles")); }

  void ClickRow(int row, int column = ConversionListModel::InputFile) {
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(List().model()->index(row, column)).center());
  }

  // Ctrl+E on the selected row; `act` works in the editor and leaves it open or closed.
  void EditWithKeys(int row, const std::function<void(OptionEditor&)>& act) {
    bool opened = false;
    OnNextModal([&](QWidget* modal) {
      auto* editor = qobject_cast<OptionEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      opened = true;
      act(*editor);
      if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    });
    ActivateWindow();
    ClickRow(row);
    QTest::keyClick(&List(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(opened);
  }

  // The decoded size of the converted output of row `row`.
  QSize OutputPictureSize(int row) {
    TAVProbe probe;
    const std::string output = Core->FinalOutputPath(row);
    if (!probe.LoadFile(output) || !probe.Decode(probe.FirstVideoStreamIndex())) return {};
    TBitmap picture;
    if (!probe.CopyToBitmap(picture)) return {};
    return QSize(picture.Width(), picture.Height());
  }
};

void ShowPage(OptionEditor& editor, QWidget* page) {
  QTabBar* tabs = editor.pgcOptions->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(editor.pgcOptions->indexOf(page)).center());
}

void Tick(OptionEditor& editor, const char* box, bool ticked) {
  auto* check = editor.findChild<QCheckBox*>(QString::fromLatin1(box));
  if (check->isChecked() != ticked) QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
}

void Type(OptionEditor& editor, const char* field, const QString& text) {
  auto* edit = editor.findChild<QLineEdit*>(QString::fromLatin1(field));
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

QString Text(OptionEditor& editor, const char* field) {
  return editor.findChild<QLineEdit*>(QString::fromLatin1(field))->text();
}

// An entry scaled down; reopened, the scale is taken off and a crop beyond
// the picture typed: Finish is refused with the engine's reason, the editor
// keeps the edit, and the row keeps what it had. Corrected, the edit is
// taken, and the run converts what the editor showed last.
TEST_F(RefusalsTest, AnEditTheEngineRefusesStaysInTheEditorUntilCorrected) {
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv", 1.0))});
  ASSERT_EQ(Captions().size(), 1);
  EditWithKeys(0, [](OptionEditor& editor) {
    ShowPage(editor, editor.tabFilter);
    Tick(editor, "chkScale", true);
    Type(editor, "edtScale", QStringLiteral("80:60"));
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
  });
  ASSERT_TRUE(Core->Entry(0).chkScaleChecked);

  bool keptOnScreen = false;
  EditWithKeys(0, [&](OptionEditor& editor) {
    ShowPage(editor, editor.tabFilter);
    Tick(editor, "chkScale", false);
    ShowPage(editor, editor.tabCropPad);
    Tick(editor, "chkCrop", true);
    Type(editor, "edtCropTop", QStringLiteral("200"));
    Type(editor, "edtCropBottom", QStringLiteral("100"));
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    // Refused: the edit is still there, and the row still has its scale.
    keptOnScreen = editor.isVisible() && editor.pgcOptions->currentWidget() == editor.tabCropPad &&
                   Text(editor, "edtCropTop") == "200" && Text(editor, "edtCropBottom") == "100" &&
                   !editor.findChild<QCheckBox*>("chkScale")->isChecked();
    EXPECT_TRUE(Core->Entry(0).chkScaleChecked);
    EXPECT_FALSE(Core->Entry(0).chkCropChecked);
    Type(editor, "edtCropTop", QStringLiteral("8"));
    Type(editor, "edtCropBottom", QStringLiteral("8"));
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
  });
  EXPECT_TRUE(keptOnScreen);
  // One box, from the editor, with the engine's reason.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
  EXPECT_TRUE(Messages[0].Text.startsWith("Cannot convert, error: ")) << Messages[0].Text.toStdString();
  EXPECT_FALSE(Core->Entry(0).chkScaleChecked);
  EXPECT_TRUE(Core->Entry(0).chkCropChecked);

  ActivateWindow();
  QTest::keyClick(&List(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(Core->Converting());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(OutputPictureSize(0), QSize(160, 104));
}

// Cancel after a refusal leaves the row as the user saw it before the edit.
TEST_F(RefusalsTest, CancelAfterARefusedEditKeepsTheRowAsItWas) {
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv", 1.0))});
  EditWithKeys(0, [](OptionEditor& editor) {
    ShowPage(editor, editor.tabCropPad);
    Tick(editor, "chkCrop", true);
    Type(editor, "edtCropRight", QStringLiteral("400"));
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Text(editor, "edtCropRight"), "400");
    QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
  });
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_FALSE(Core->Entry(0).chkCropChecked);
  EXPECT_EQ(Core->RowCount(), 1);
}

// Wizard mode: the editor opens for the file being added; a refused Finish
// keeps it open on its page, and the corrected edit adds the row.
TEST_F(RefusalsTest, InWizardModeARefusedEditDoesNotLoseTheNewRow) {
  const std::string file = MakeFlv("new.flv", 1.0);
  Setup.RunMode = WizardMode;
  OpenWindow();
  bool keptOnScreen = false;
  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<OptionEditor*>(modal);
    QTest::mouseClick(editor.btnNext, Qt::LeftButton);
    ShowPage(editor, editor.tabCropPad);
    Tick(editor, "chkCrop", true);
    Type(editor, "edtCropLeft", QStringLiteral("300"));
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    keptOnScreen = editor.isVisible() && !editor.OnFirstWizardPage() && Text(editor, "edtCropLeft") == "300";
    Type(editor, "edtCropLeft", QStringLiteral("16"));
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
  });
  AddFiles({QString::fromStdString(file)});
  EXPECT_TRUE(keptOnScreen);
  EXPECT_EQ(Messages.size(), 1u);
  ASSERT_EQ(Captions(), QStringList{"new.flv"});
  EXPECT_TRUE(Core->Entry(0).chkCropChecked);
  EXPECT_EQ(Core->Entry(0).edtCropLeftText, "16");
}

// F2 opens the rename editor; a refused name shows one real box, answered
// with Enter, and the editor stays over its cell with the text for
// correction; the corrected name is taken with Enter.
TEST_F(RefusalsTest, ARefusedRenameShowsOneBoxAndKeepsTheTextForCorrection) {
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(MakeFlv("b.flv"))});
  ASSERT_EQ(Captions().size(), 2);
  std::ofstream(OutFolder() + "/taken.avi") << "an earlier output";
  SetMessageRecorder(nullptr);  // the program's own boxes, answered with keys
  QStringList boxes;
  auto* answer = new QTimer(Window.get());
  QObject::connect(answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    boxes << box->text();
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse) << "the name cannot be copied";
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer->start(20);

  auto* renamer = List().viewport()->findChild<QLineEdit*>("edtFinalFilename");
  ASSERT_NE(renamer, nullptr);
  const struct {
    const char* Typed;
    const char* Reason;
  } refusals[] = {{"a", "This file has been in the list"}, {"taken", "This file already exists"}, {".~temp", ""}};
  ActivateWindow();
  ClickRow(1);
  QTest::keyClick(&List(), Qt::Key_F2);
  ASSERT_TRUE(renamer->isVisible());
  for (const auto& refusal : refusals) {
    boxes.clear();
    QTest::keyClick(renamer, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(renamer, QString::fromLatin1(refusal.Typed));
    QTest::keyClick(renamer, Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1) << refusal.Typed << ": " << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromLatin1(refusal.Reason), Qt::CaseInsensitive)) << boxes[0].toStdString();
    EXPECT_TRUE(renamer->isVisible()) << refusal.Typed;
    EXPECT_EQ(renamer->text(), QString::fromLatin1(refusal.Typed));
    EXPECT_EQ(Cell(1, ConversionListModel::OutputFile), "b.avi");
  }
  ActivateWindow();
  QTest::keyClick(renamer, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(renamer, QStringLiteral("holiday"));
  QTest::keyClick(renamer, Qt::Key_Return);
  answer->stop();
  EXPECT_FALSE(renamer->isVisible());
  EXPECT_EQ(Cell(1, ConversionListModel::OutputFile), "holiday.avi");
  EXPECT_EQ(Core->Entry(1).OutputFileName, "holiday.avi");
}

}  // namespace
}  // namespace vexmora::test
