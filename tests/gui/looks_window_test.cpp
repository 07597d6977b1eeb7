// How the windows look, checked on what is drawn: nothing cut at the main
// window's smallest size, run buttons that keep their size in wizard mode,
// the option editor's heights per page, the overlay text readable, the
// options window within the screen with long translations, live pictures
// letterboxed, and the preview slider jumping to a click. On a real X server
// (VEXMORA_SCREENSHOT_DIR named) the last case leaves pictures of each.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/gui/editor_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/picture_button.h"
#include "app/gui/preview_display.h"
#include "app/gui/preview_panel.h"
#include "app/gui/realtime_preview.h"
#include "app/gui/run_mode_dialog.h"
#include "app/gui/run_panel.h"
#include "app/gui/title_panel.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/option_controls.h"
#include "app/gui/editors/dialogs/option_editor.h"
#include "app/gui/editors/pages/option_editor_pages.h"
#include "app/gui/editors/pages/options_window_pages.h"
#include "app/gui/editors/dialogs/options_window.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class LooksTest : public MainWindowTest {
 protected:
  ~LooksTest() override { LanguageTexts() = TLanguageTexts{}; }

  QTableView& List() { return *Window->findChild<QTableView*>(QStringLiteral("lvFiles")); }
  void OpenEditorOnRow(int row) {
    ActivateWindow();
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(List().model()->index(row, 0)).center());
    QTest::keyClick(&List(), Qt::Key_E, Qt::ControlModifier);
  }
  // The options window closes only over existing folders.
  void UseExistingFolders() {
    TProgramSettings settings = Files->Settings();
    settings.VideoOPP = OutFolder();
    settings.ImgOPP = Folder.File("shots");
    fs::create_directories(settings.ImgOPP);
    Files->TakeOptions(settings, *Core);
  }
  // Saves a picture of `widget` when a screenshot folder is named.
  static void Picture(QWidget& widget, const char* name) {
    const char* folder = std::getenv("VEXMORA_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
  }
};

// Whether `widget` shows all of its caption: as wide as it asks to be, and
// inside `window`.
bool ShownWhole(QWidget& widget, QWidget& window) {
  const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  return widget.isVisible() && widget.width() >= widget.sizeHint().width() && window.rect().contains(inWindow);
}

// At the smallest size the window allows, the merge switch and both merge
// kinds are shown whole.
TEST_F(LooksTest, TheMergeControlsAreShownWholeAtTheSmallestWindowSize) {
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv")), QString::fromStdString(MakeFlv("b.flv"))});
  Window->resize(MainWindow::MinimumWidth, MainWindow::MinimumHeight);
  QApplication::processEvents();
  ASSERT_EQ(Window->width(), MainWindow::MinimumWidth);
  QComboBox& kind = *Window->findChild<QComboBox*>(QStringLiteral("cbxMergeAll"));
  EXPECT_TRUE(ShownWhole(*Window->findChild<QCheckBox*>(QStringLiteral("chkMergeAll")), *Window));
  EXPECT_TRUE(ShownWhole(kind, *Window));
  for (int item = 0; item < kind.count(); ++item)
    EXPECT_LE(kind.fontMetrics().horizontalAdvance(kind.itemText(item)), kind.width() - 24) << item;
  for (QAbstractButton* button : Window->List().findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    EXPECT_TRUE(ShownWhole(*button, *Window)) << button->objectName().toStdString();
  }
  Picture(*Window, "looks_main_window_smallest");
}

// Wizard mode hides the profile panel; Pause and Resume keep their size
// beside the Start button instead of stretching across the window.
TEST_F(LooksTest, InWizardModeTheRunButtonsKeepTheirSize) {
  Setup.RunMode = WizardMode;
  OpenWindow();
  RunPanel& run = Window->Run();
  for (QWidget* button : std::initializer_list<QWidget*>{run.btnPause, run.btnResume, run.btnStop}) {
    EXPECT_LE(button->width(), button->sizeHint().width() * 3 / 2) << button->objectName().toStdString();
    EXPECT_TRUE(ShownWhole(*button, *Window)) << button->objectName().toStdString();
  }
  // At the window's right, as in standard mode.
  EXPECT_GT(run.btnStart->mapTo(Window.get(), QPoint(0, 0)).x(), Window->width() / 2);
  Picture(*Window, "looks_main_window_wizard");
}

// The option editor is 530 pixels high in standard mode; in wizard mode its
// first page (file, profile, folder) is 210 and its second 440.
TEST_F(LooksTest, TheOptionEditorHasTheHeightOfEachPage) {
  Setup.RunMode = WizardMode;
  OpenWindow();
  std::vector<int> heights;
  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<OptionEditor*>(modal);
    heights.push_back(editor.height());
    Picture(editor, "looks_wizard_page_one");
    QTest::mouseClick(editor.btnNext, Qt::LeftButton);
    heights.push_back(editor.height());
    QTest::mouseClick(editor.btnBack, Qt::LeftButton);
    heights.push_back(editor.height());
    QTest::mouseClick(editor.btnOk, Qt::LeftButton);
  });
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  EXPECT_EQ(heights, (std::vector<int>{210, 440, 210}));
  ASSERT_EQ(Captions().size(), 1);

  Window->SetRunMode(StandardMode);
  int standard = 0;
  OnNextModal([&](QWidget* modal) {
    standard = modal->height();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  OpenEditorOnRow(0);
  EXPECT_EQ(standard, 530);
}

// The overlay text is typed in the field's own colour beside a swatch of
// the font colour; the default white no longer makes it white on white.
TEST_F(LooksTest, TheOverlayTextIsReadableBesideItsColourSwatch) {
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  int darkPixels = 0;
  QColor swatch;
  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<OptionEditor*>(modal);
    QTabBar* tabs = editor.pgcOptions->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(editor.pgcOptions->indexOf(editor.tabAddTextImage)).center());
    QCheckBox& box = *editor.findChild<QCheckBox*>("chkAddTxt");
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
    QLineEdit& text = *editor.tabAddTextImage->edtHookTxt;
    QTest::mouseClick(&text, Qt::LeftButton);
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&text, QStringLiteral("WWWW Hello"));
    text.deselect();
    const QImage shown = text.grab().toImage();
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (qGray(shown.pixel(x, y)) < 100) ++darkPixels;
    const QImage colour = editor.tabAddTextImage->btnTextColor->grab().toImage();
    swatch = colour.pixelColor(colour.width() / 2, colour.height() / 2);
    Picture(editor, "looks_overlay_text");
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  OpenEditorOnRow(0);
  EXPECT_GT(darkPixels, 40) << "the typed text is not to be seen";
  EXPECT_GT(swatch.lightness(), 240);
}

// Long translations: the options window stays within the screen, every
// caption is whole (broken into lines, not cut) and readable.
TEST_F(LooksTest, TheOptionsWindowStaysWithinTheScreenWithLongTranslations) {
  const std::string file = Folder.File("long.lang");
  const std::string longer = " so that the window would need far more room than any screen offers, again and again";
  std::ofstream(file) << "[Options]\nShowRunningMode=Show the running mode window when the program starts" << longer
                      << "\nShowRealtimePreview=Show the pictures of the running files while converting" << longer
                      << "\nCheckNewVer=Look for a newer version of the program by itself" << longer
                      << "\nidle=Only while the computer has nothing else to do" << longer
                      << "\nProcesses=The most files converted at the same time" << longer
                      << "\nAfterConDone=What happens when all files are converted" << longer
                      << "\nNoAction=Nothing happens at all when the conversion is over" << longer
                      << "\nOutputAVFolder=Folder of the converted video and audio files" << longer
                      << "\nPriority=How much of the computer the conversion may take" << longer << "\n";
  LanguageTexts() = LoadLanguageTexts(file);
  OpenWindow();
  UseExistingFolders();
  QRect frame;
  QStringList cut;
  QString firstBox;
  OnNextModal([&](QWidget* modal) {
    auto& options = *qobject_cast<OptionsWindow*>(modal);
    for (QWidget* page : {static_cast<QWidget*>(options.general), static_cast<QWidget*>(options.cpu)}) {
      options.pages->setCurrentWidget(page);
      QApplication::processEvents();
      for (QWidget* caption : page->findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(caption) || qobject_cast<QLabel*>(caption)) && caption->isVisible() &&
            !ShownWhole(*caption, options))
          cut << caption->objectName();
    }
    frame = options.frameGeometry();
    firstBox = options.findChild<QCheckBox*>("chbwizardstyle")->text();
    options.pages->setCurrentWidget(options.general);
    Picture(options, "looks_options_long_texts");
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  QTest::mouseClick(Window->Title().btnOptions, Qt::LeftButton);
  EXPECT_LE(frame.width(), Window->screen()->availableGeometry().width());
  EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
  EXPECT_TRUE(firstBox.contains('\n'));
  EXPECT_EQ(firstBox.replace('\n', ' ').toStdString(), LanguageTexts().Options.ShowRunningMode);
}

// A 16:9 file converted with the live preview on: its picture keeps its
// shape in the tall preview tab, with black above and below.
TEST_F(LooksTest, TheLivePreviewKeepsThePicturesAspect) {
  TFlvParams params;
  params.Width = 320;
  params.Height = 180;
  params.DurationSeconds = 30;
  params.AudioCodec = TFlvAudioCodec::None;
  const std::string file = WriteFlv(params, Folder.File("in/wide.flv"));
  Core->SetThreadCount(1);
  OpenWindow();
  AddFiles({QString::fromStdString(file)});
  ActivateWindow();
  QTest::keyClick(&List(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(Core->Converting());
  QTabWidget& tabs = *Window->PreviewArea().grpRealtimePreview->pcRealtime;
  PictureView* view = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    view = tabs.count() > 0 ? qobject_cast<PictureView*>(tabs.widget(0)) : nullptr;
    return view != nullptr && !view->Picture().isNull();
  }, 20000));
  QTest::mouseClick(Window->Run().btnPause, Qt::LeftButton);  // the picture holds still meanwhile
  const QImage shown = view->grab().toImage();
  const QRect picture = LetterboxRect(view->Picture().size(), view->size());
  Picture(*Window, "looks_live_preview");
  ASSERT_GT(view->height(), view->width() * 9 / 16 + 20) << "the tab is not taller than the picture";
  EXPECT_EQ(picture.width(), view->width());
  EXPECT_NEAR(picture.height(), view->width() * 9 / 16, 2);
  // Black above and below, the picture between.
  const int x = shown.width() / 2;
  EXPECT_EQ(qGray(shown.pixel(x, 2)), 0);
  EXPECT_EQ(qGray(shown.pixel(x, shown.height() - 3)), 0);
  int lit = 0;
  for (int column = 0; column < shown.width(); ++column) lit += qGray(shown.pixel(column, shown.height() / 2)) > 30;
  EXPECT_GT(lit, shown.width() / 4);
  QTest::mouseClick(Window->Run().btnStop, Qt::LeftButton, {}, QPoint(10, Window->Run().btnStop->height() / 2));
  ASSERT_TRUE(WaitForRunEnd());
}

// A click on the preview slider's track moves it to the click, and the
// player shows that place (not one page step further).
TEST_F(LooksTest, AClickOnThePreviewSliderJumpsToTheClick) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TFlvParams params;
  params.Width = 64;
  params.Height = 48;
  params.AudioCodec = TFlvAudioCodec::None;
  params.FrameRateNum = 2;
  params.GopSize = 2;
  params.DurationSeconds = 600;
  OpenWindow();
  AddFiles({QString::fromStdString(WriteFlv(params, Folder.File("in/long.flv")))});
  ActivateWindow();
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(List().model()->index(0, 0)).center());
  PreviewPanel& panel = Window->PreviewArea();
  ASSERT_TRUE(WaitFor([&] { return panel.tbPosition->isEnabled() && panel.tbPosition->maximum() == 600; }, 10000));
  QSlider& slider = *panel.tbPosition;
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() * 3 / 4, slider.height() / 2));
  EXPECT_NEAR(slider.value(), 450, 30);
  const int64_t target = int64_t{slider.value()} * 1000000;
  EXPECT_TRUE(WaitFor([&] { return std::llabs(panel.pnlDisplay->PictureTime() - target) <= 1000000; }, 10000))
      << panel.pnlDisplay->PictureTime();
}

}  // namespace
}  // namespace vexmora::test
