// The preview panel of the main window: the player in the display, the
// buttons through every state, the slider, and snapshots in every format.
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "app/gui/desktop_actions.h"
#include "app/gui/list_commands.h"
#include "app/gui/preview_control.h"
#include "app/gui/preview_display.h"
#include "app/gui/preview_panel.h"
#include "app/gui/snapshot_control.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/folder_field.h"
#include "app/gui/editors/pages/options_window_pages.h"
#include "app/gui/editors/dialogs/options_window.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/picture_difference.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

// The player works while the event loop runs, so the helpers wait for a picture or a button
// pattern instead of reading it straight after a click.
class PreviewWindowTest : public MainWindowTest {
 protected:
  // SDL's dummy driver needs no sound device. It is set in the constructor, before a test opens
  // the window, and the last argument 0 leaves a driver already chosen in the environment in
  // place.
  PreviewWindowTest() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

  PreviewPanel& Panel() { return Window->PreviewArea(); }
  PreviewControl& Preview() { return Window->Preview(); }

  // Play, Pause, Stop and SnapShot as enabled now.
  std::string Buttons() {
    std::string shown;
    // This order fixes the meaning of the patterns: "1011" is Play on, Pause off, Stop and
    // SnapShot on.
    for (QToolButton* button : {Panel().btnPlay, Panel().btnPuasePlay, Panel().btnStopPlay, Panel().btnSnapShot})
      shown += button->isEnabled() ? "1" : "0";
    return shown;
  }
  // Waits until the buttons read `expected` (Play, Pause, Stop, SnapShot).
  bool WaitForButtons(const std::string& expected) {
    return WaitFor([&] { return Buttons() == expected; }, 10000);
  }
  // Adds `file`, selects it and waits until it is shown paused.
  void OpenInPreview(const std::string& file) {
    // Row 0 is selected below, so the list must be empty before the call or another file is
    // opened. A failed ASSERT here leaves only this helper, and the calling test goes on.
    AddFiles({QString::fromStdString(file)});
    Window->Editing().SelectRow(0);
    ASSERT_TRUE(WaitFor([&] { return !Panel().pnlDisplay->Picture().isNull(); }, 10000));
    ASSERT_TRUE(WaitForButtons("1011")) << Buttons();
  }
  std::string SnapshotFolder() {
    const std::string folder = Folder.File("snapshots");
    // Does nothing when the folder is already there, so the helper can be called again.
    fs::create_directories(folder);
    return folder;
  }
};

// One walk through the states in which each step starts from what the step before left, so steps
// can't be reordered or dropped singly.
TEST_F(PreviewWindowTest, ButtonsFollowEveryStateFromOpeningToTheEnd) {
  OpenWindow();
  EXPECT_TRUE(Panel().CoverShown());
  EXPECT_FALSE(Panel().tbPosition->isEnabled());
  OpenInPreview(MakeFlv("clip.flv", 1.5));
  // Opened paused on its first picture: Pause off, Play, Stop and SnapShot on.
  EXPECT_FALSE(Panel().CoverShown());
  EXPECT_TRUE(Panel().tbPosition->isEnabled());
  // The slider counts whole seconds, so 1.5 s gives a maximum of 1.
  EXPECT_EQ(Panel().tbPosition->maximum(), 1);
  EXPECT_TRUE(Preview().Player().Paused());
  // The 4:3 picture keeps its shape in the display, also after a resize.
  PreviewDisplay& display = *Panel().pnlDisplay;
  // One size is narrower than 4:3 and one is wider, so each side limits once: about 240x180 in the
  // first and 160x120 in the second.
  for (const QSize size : {QSize(240, 300), QSize(400, 120)}) {
    display.resize(size);
    const QRect shown = display.PictureRect();
    EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(shown));
    EXPECT_TRUE(shown.width() == size.width() || shown.height() == size.height());
    // The 2 % margin leaves room for rounding to whole pixels.
    EXPECT_NEAR(shown.width() * 3.0 / (shown.height() * 4.0), 1.0, 0.02) << shown.width() << "x" << shown.height();
  }

  QTest::mouseClick(Panel().btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitForButtons("0111")) << Buttons();
  QTest::mouseClick(Panel().btnPuasePlay, Qt::LeftButton);
  ASSERT_TRUE(WaitForButtons("1011")) << Buttons();
  EXPECT_TRUE(Preview().Player().Paused());

  QTest::mouseClick(Panel().btnStopPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitForButtons("1000")) << Buttons();
  EXPECT_TRUE(Preview().Flags().Stoped);
  // Stopping clears the duration as well as the position, although the clip lasts 1.5 s.
  EXPECT_EQ(Panel().lblTime->text(), "00:00 / 00:00");

  // Play after a stop opens the file again and plays it to its end, which
  // rewinds to the start and pauses there.
  std::vector<int> states;
  QString labelAtEnd;
  int sliderAtEnd = -1;
  QObject listener;  // goes before what it records: the player still reports while the window closes
  QObject::connect(&Preview(), &PreviewControl::stateReported, &listener, [&](int state) {
    states.push_back(state);
    // The label, slider and buttons are read inside the handler because the end lasts only until
    // the pause that follows, which turns the buttons to "1011". This also requires the panel to
    // be updated before the signal is emitted.
    if (state != psEnd) return;
    labelAtEnd = Panel().lblTime->text();
    sliderAtEnd = Panel().tbPosition->value();
    EXPECT_EQ(Buttons(), "1000");
  });
  QTest::mouseClick(Panel().btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitForButtons("0111")) << Buttons();
  ASSERT_TRUE(WaitFor([&] { return !states.empty() && states.back() == psPause; }, 10000));
  // The exact list also catches a state reported twice or an extra one in between.
  EXPECT_EQ(states, (std::vector<int>{psPlay, psEnd, psPause}));
  EXPECT_EQ(labelAtEnd, "00:00 / 00:00");
  EXPECT_EQ(sliderAtEnd, 0);
  EXPECT_EQ(Buttons(), "1011");
  EXPECT_TRUE(Preview().Player().Paused());

  // Selecting nothing covers the display and stops the player.
  emit Window->Editing().previewRequested(-1);
  EXPECT_TRUE(Panel().CoverShown());
  EXPECT_FALSE(Preview().Flags().Opened);
  // The cover and the flag change at once, but the picture goes later, so it is waited for.
  EXPECT_TRUE(WaitFor([&] { return display.Picture().isNull(); }, 5000)) << "the closed file is still shown";
}

TEST_F(PreviewWindowTest, AStillPictureIsShownButNeverPlayed) {
  OpenWindow();
  const QString still = QString::fromStdString(Folder.File("in/still.png"));
  QImage picture(96, 64, QImage::Format_RGB888);
  // One colour all over means the pixel read below can't miss by a small shift or scaling.
  picture.fill(QColor(200, 40, 90));
  ASSERT_TRUE(picture.save(still));

  ASSERT_TRUE(Preview().PreviewOpen(still.toStdString(), true));
  ASSERT_TRUE(WaitFor([&] { return !Panel().pnlDisplay->Picture().isNull(); }, 10000));
  // Whatever the player reports meanwhile, Play, Pause and Stop stay off.
  QTest::qWait(300);
  // SnapShot, the fourth digit, is left out because this test makes no claim about it.
  EXPECT_EQ(Buttons().substr(0, 3), "000");
  // The picture itself, through the player's colour conversion.
  const QColor shown = Panel().pnlDisplay->Picture().pixelColor(48, 32);
  EXPECT_NEAR(shown.red(), 200, 4);
  EXPECT_NEAR(shown.green(), 40, 4);
  EXPECT_NEAR(shown.blue(), 90, 4);
}

TEST_F(PreviewWindowTest, DraggingTheSliderToTheMiddleOfATenMinuteFileSeeksToFiveMinutes) {
  TFlvParams params;
  params.Width = 64;
  params.Height = 48;
  params.AudioCodec = TFlvAudioCodec::None;
  // Two pictures a second for 600 s make 1200 pictures, and a group of two puts a key frame on
  // each whole second, so the seek to 300 s has one to land on.
  params.FrameRateNum = 2;
  params.GopSize = 2;  // a key frame every second
  params.DurationSeconds = 600;
  const std::string file = WriteFlv(params, Folder.File("in/long.flv"));
  OpenWindow();
  OpenInPreview(file);
  QSlider* slider = Panel().tbPosition;
  ASSERT_EQ(slider->maximum(), 600);

  // Pressing, moving and releasing imitates a drag. Qt emits sliderMoved only while the slider is
  // down and sliderReleased when it is let go, so setting the value alone would not be the same
  // test.
  slider->setSliderDown(true);
  slider->setSliderPosition(300);
  slider->setSliderDown(false);
  // Picture times are in microseconds: 300 s with a margin of 1 s, the distance between two key
  // frames.
  ASSERT_TRUE(WaitFor([&] { return std::llabs(Panel().pnlDisplay->PictureTime() - 300000000) <= 1000000; }, 10000))
      << Panel().pnlDisplay->PictureTime();
  // Still paused, showing the new place.
  EXPECT_TRUE(Preview().Player().Paused());
  EXPECT_TRUE(WaitFor([&] { return Panel().lblTime->text() == "05:00 / 10:00"; }, 5000))
      << Panel().lblTime->text().toStdString();
}

TEST_F(PreviewWindowTest, TwoBmpSnapshotsOfOneFileAreNumberedAndHoldThePictureOnScreen) {
  OpenWindow();
  Files->SaveSnapshotFolder(SnapshotFolder());
  Files->SaveSnapshotFormat(0);
  OpenInPreview(MakeFlv("holiday.flv"));

  const QString first = Window->Snapshots().TakeSnapshot();
  // Nothing plays between the two calls, so both files hold the same picture, and the second gets
  // _1 because the first name is now taken.
  const QString second = Window->Snapshots().TakeSnapshot();
  EXPECT_EQ(first.toStdString(), Folder.File("snapshots/holiday.bmp"));
  EXPECT_EQ(second.toStdString(), Folder.File("snapshots/holiday_1.bmp"));
  const QImage shown = Panel().pnlDisplay->Picture();
  for (const QString& file : {first, second}) {
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), "bmp");
    const QImage saved = reader.read();
    // MeanDifference scales its second picture to the first one's size and would hide a wrong
    // size, so the size is checked first. This also keeps an unreadable, empty picture from ending
    // in 0 divided by 0.
    ASSERT_EQ(saved.size(), QSize(160, 120));
    EXPECT_EQ(MeanDifference(saved, shown), 0.0);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(PreviewWindowTest, EverySnapshotFormatReadsBackAsThePictureOnScreen) {
  struct TFormatCase {
    int32_t Format;
    const char* ReaderFormat;
    double Tolerance;  // mean difference per channel; lossy formats differ a little
  };
  // A tolerance of 0 demands identical pixels, which holds WebP to lossless writing. JPEG loses
  // detail and GIF has at most 256 colours per picture, so they get a margin.
  const TFormatCase cases[] = {{0, "bmp", 0}, {1, "jpeg", 6}, {2, "gif", 12},
                               {3, "png", 0}, {4, "tiff", 0}, {5, "webp", 0}};
  OpenWindow();
  Files->SaveSnapshotFolder(SnapshotFolder());
  OpenInPreview(MakeFlv("bars.flv"));
  // Read once for the whole loop, which works because the player stays paused.
  const QImage shown = Panel().pnlDisplay->Picture();
  for (const TFormatCase& test : cases) {
    SCOPED_TRACE(test.ReaderFormat);
    // The format is changed with the window open and must count for the very next snapshot.
    Files->SaveSnapshotFormat(test.Format);
    const QString file = Window->Snapshots().TakeSnapshot();
    ASSERT_FALSE(file.isEmpty());
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), test.ReaderFormat);
    EXPECT_EQ(reader.size(), QSize(160, 120));
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull()) << reader.errorString().toStdString();
    EXPECT_LE(MeanDifference(saved, shown), test.Tolerance);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(PreviewWindowTest, AMissingSnapshotFolderOpensTheOptionsOnTheirFolders) {
  OpenWindow();
  Files->SaveSnapshotFolder(Folder.File("gone"));
  OpenInPreview(MakeFlv("clip.flv"));
  // Created on disk but not stored in the settings, which still name the missing folder.
  const std::string chosen = SnapshotFolder();
  QString shownPage;
  // Must be set up before TakeSnapshot, which returns only after the options window it opens has
  // closed.
  CloseNextModal([&](QWidget* modal) {
    auto* options = qobject_cast<OptionsWindow*>(modal);
    ASSERT_NE(options, nullptr);
    shownPage = options->pages->currentWidget()->objectName();
    // The user names an existing folder, so the window may close.
    options->general->edSnapshot->SetFolder(QString::fromStdString(chosen));
  });

  // The attempt stays without a file even though a folder was chosen meanwhile; the snapshot is
  // not retried.
  EXPECT_TRUE(Window->Snapshots().TakeSnapshot().isEmpty());
  ASSERT_GE(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
  EXPECT_EQ(Messages[0].Text.toStdString(), LanguageTexts().Dialog.InvalidSnapshotDir);
  EXPECT_EQ(shownPage, QStringLiteral("TabGeneral"));
  EXPECT_FALSE(fs::exists(Folder.File("gone")));
  // The folder chosen there serves the next snapshot.
  EXPECT_EQ(Files->Settings().ImgOPP, chosen);
  // The name has no number, so the failed attempt left nothing in the chosen folder.
  EXPECT_EQ(Window->Snapshots().TakeSnapshot().toStdString(), chosen + "/clip.bmp");
}

TEST_F(PreviewWindowTest, TheSnapshotFolderMenuOpensAndChoosesButRefusesOpticalDiscs) {
  OpenWindow();
  const std::string before = SnapshotFolder();
  Files->SaveSnapshotFolder(before);
  SnapshotControl& snapshots = Window->Snapshots();
  QStringList opened;
  // Replaced so that the path is recorded and no file manager starts.
  Window->Desktop().OpenInFileManager = [&](const QString& folder) { opened << folder; };
  Panel().menuOpenSnapShotFolder->trigger();
  EXPECT_EQ(opened, QStringList{QString::fromStdString(before)});

  const std::string disc = Folder.File("disc");
  fs::create_directories(disc);
  // The file system is answered by path, so an ordinary folder can play the disc: iso9660 is the
  // usual file system of data CDs.
  snapshots.FileSystemOf = [&](const QString& folder) {
    return folder.toStdString() == disc ? std::string("iso9660") : std::string("ext4");
  };
  snapshots.ChooseFolder = [&](QWidget*, const QString& title, const QString& start) {
    EXPECT_EQ(title.toStdString(), LanguageTexts().Main.SelectSnapShotDialogTitle);
    // The folder dialog must start from the folder in use now.
    EXPECT_EQ(start.toStdString(), Files->Settings().ImgOPP);
    return QString::fromStdString(disc);
  };
  Panel().menuSelectSnapShotFolder->trigger();
  // A refused choice leaves the stored folder as it was.
  EXPECT_EQ(Files->Settings().ImgOPP, before);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Output folder cannot be located in CD-ROM.");

  // Choose is called directly here, without the dialog. A folder that doesn't exist is refused
  // with a message of its own, the second in the list.
  EXPECT_FALSE(snapshots.Choose(QString::fromStdString(Folder.File("missing"))));
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[1].Caption.toStdString(), LanguageTexts().Dialog.CaptionError);

  const std::string chosen = Folder.File("pictures");
  fs::create_directories(chosen);
  EXPECT_TRUE(snapshots.Choose(QString::fromStdString(chosen)));
  // Stored at once: a fresh read of the settings file has it.
  TProgramFiles reread(Folder.File("program"));
  ASSERT_TRUE(reread.Start(false).Ok);
  EXPECT_EQ(reread.Settings().ImgOPP, chosen);
}

}  // namespace
}  // namespace vexmora::test
