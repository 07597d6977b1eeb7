// The per-file option editor over the main window: the binding table as one
// round trip, editing a row, frame stepping, a clip chosen on the Trim page,
// wizard mode and "Save as default".
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QSlider>
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "app/gui/conversion_list_model.h"
#include "app/gui/editor_commands.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/run_mode_dialog.h"
#include "probe/av_probe.h"
#include "profiles/clip_trim.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/folder_field.h"
#include "app/gui/editors/controls/option_controls.h"
#include "app/gui/editors/dialogs/option_editor.h"
#include "app/gui/editors/pages/option_editor_pages.h"
#include "app/gui/editors/pages/trim_page.h"
#include "tests/engine/sound_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/picture_difference.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using Column = ConversionListModel::Column;

class OptionEditorTest : public MainWindowTest {
 protected:
  OptionEditorTest() { ResetDefaultOutFileSet(); }
  ~OptionEditorTest() override { ResetDefaultOutFileSet(); }

  OptionEditor& Editor() { return Window->Editors().Editor(); }

  // Opens the editor on `row` with Edit and runs `act` in it; `act` closes it.
  void EditRow(int row, const std::function<void(OptionEditor&)>& act) {
    bool opened = false;
    OnNextModal([&](QWidget* modal) {
      auto* editor = qobject_cast<OptionEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      opened = true;
      act(*editor);
      if (editor->isVisible()) editor->reject();
    });
    Window->Editing().SelectRow(row);
    Window->Actions().edit->trigger();
    EXPECT_TRUE(opened);
  }

  std::string MakeVideo(const std::string& name, TFlvParams params) {
    return WriteFlv(params, Folder.File("in/" + name));
  }
};

// Every field an entry carries, none at its default.
TOutFileSet ChangedEntry(const std::string& file) {
  TOutFileSet entry = NewOutFileSet(file, 1, 2);
  entry.trcPreviewSelStart = 400'000;
  entry.trcPreviewSelEnd = 1'200'000;
  entry.StartPositionFrames = 10;
  entry.chkCutClipChecked = true;
  entry.grpNormItemIndex = 2;
  entry.grpAspectRatioItemIndex = 3;
  entry.chkAudioVolumeChecked = true;
  entry.edtAudioVolumeText = "300";
  entry.chkCropChecked = true;
  entry.edtCropTopText = "2";
  entry.edtCropBottomText = "4";
  entry.edtCropLeftText = "6";
  entry.edtCropRightText = "8";
  entry.chkPadChecked = true;
  entry.edtPadTopText = "10";
  entry.edtPadBottomText = "12";
  entry.edtPadLeftText = "14";
  entry.edtPadRightText = "16";
  entry.chkVertFlipChecked = true;
  entry.chkHoriFlipChecked = true;
  entry.chkNegateChecked = true;
  entry.chkScaleChecked = true;
  entry.edtScaleText = "160:120";
  entry.chkRotateChecked = true;
  entry.edtRotateText = "30";
  entry.chkSetPTSChecked = true;
  entry.edtSetPTSText = "2*PTS";
  entry.chkAddImageChecked = true;
  entry.edtImageFileText = "/pictures/logo.png";
  entry.sEdAddImageLeftValue = 5;
  entry.sEdAddImageTopValue = 7;
  entry.btnTransparentColorColorValue = 0x00123456;
  entry.edtAlphaBlendValue = 200;
  entry.chkHookTxtChecked = true;
  entry.edtHookTxtText = "Hello";
  entry.sEdAddTextLeftValue = 20;
  entry.sEdAddTextTopValue = 30;
  entry.TextFontDalog = {"DejaVu Sans", 18, 0x000000FF, {fsItalic, fsUnderline}};
  entry.chkCopyTimestampChecked = true;
  return entry;
}

TEST_F(OptionEditorTest, EveryFieldOfAnEntryGoesIntoTheControlsAndBackUnchanged) {
  const std::string file = MakeFlv("a.flv");
  OpenWindow();
  const TOutFileSet entry = ChangedEntry(file);
  OptionEditor& editor = Editor();
  editor.SetProfileLists(Window->ProfileLists());
  editor.InitOptions(entry);
  EXPECT_EQ(editor.edtInputFile->text().toStdString(), file);
  EXPECT_EQ(editor.cbxProfile1->currentIndex(), 1);
  EXPECT_EQ(editor.cbxProfile2->currentIndex(), 2);
  EXPECT_TRUE(editor.findChild<QCheckBox*>("chkCrop")->isChecked());
  EXPECT_EQ(editor.findChild<QLineEdit*>("edtPadRight")->text(), "16");
  EXPECT_EQ(editor.findChild<ChoiceGroup*>("grpAspectRatio")->CurrentIndex(), 3);
  EXPECT_TRUE(editor.tabTrim->chkCutClip->isEnabled());

  TOutFileSet stored;
  stored.OutputFileName = "kept.avi";
  editor.SaveOptions(stored);
  TOutFileSet expected = entry;
  expected.OutputFileName = "kept.avi";
  EXPECT_EQ(stored, expected);
}

TEST_F(OptionEditorTest, BoxesEnableTheirFieldsAndMarginsTakeDigitsOnly) {
  const std::string file = MakeFlv("a.flv");
  OpenWindow();
  OptionEditor& editor = Editor();
  editor.SetProfileLists(Window->ProfileLists());
  editor.InitOptions(NewOutFileSet(file, 0, 0));
  auto* crop = editor.findChild<QCheckBox*>("chkCrop");
  auto* top = editor.findChild<QLineEdit*>("edtCropTop");
  EXPECT_FALSE(top->isEnabled());
  EXPECT_FALSE(editor.findChild<QWidget*>("btnFont")->isEnabled());
  crop->click();
  EXPECT_TRUE(top->isEnabled());
  editor.findChild<QCheckBox*>("chkAddTxt")->click();
  EXPECT_TRUE(editor.findChild<QWidget*>("btnFont")->isEnabled());
  EXPECT_TRUE(editor.findChild<QWidget*>("edtHookTxt")->isEnabled());
  top->clear();
  QTest::keyClicks(top, "1a-2/3");
  EXPECT_EQ(top->text(), "123");
}

TEST_F(OptionEditorTest, FinishStoresTheEditIntoTheRowCancelLeavesIt) {
  const std::string file = MakeFlv("a.flv");
  OpenWindow();
  AddFiles({QString::fromStdString(file)});
  ASSERT_EQ(Captions().size(), 1);
  EditRow(0, [](OptionEditor& editor) {
    EXPECT_EQ(editor.objectName(), "frmOption");
    EXPECT_EQ(editor.pgcOptions->currentWidget(), editor.tabTrim);
    EXPECT_FALSE(editor.btnNext->isVisible());
    EXPECT_FALSE(editor.edOutPath->isVisible());
    EXPECT_FALSE(editor.tabFileInfo->mmoAVFileInfo->toPlainText().isEmpty());
    editor.findChild<QCheckBox*>("chkCrop")->click();
    editor.findChild<QLineEdit*>("edtCropTop")->setText("8");
    editor.cbxProfile1->setCurrentIndex(2);
    editor.btnOk->click();
  });
  EXPECT_TRUE(Core->Entry(0).chkCropChecked);
  EXPECT_EQ(Core->Entry(0).edtCropTopText, "8");
  EXPECT_EQ(Core->Entry(0).cbxProfile1ItemIndex, 2);
  // The main window's boxes show the row's new profile.
  EXPECT_EQ(Window->ProfileLists().GroupIndex(), 2);

  EditRow(0, [](OptionEditor& editor) {
    EXPECT_TRUE(editor.findChild<QCheckBox*>("chkCrop")->isChecked());
    editor.findChild<QLineEdit*>("edtCropTop")->setText("20");
    editor.findChild<QCheckBox*>("chkNegate")->click();
    editor.btnCancel->click();
  });
  EXPECT_EQ(Core->Entry(0).edtCropTopText, "8");
  EXPECT_FALSE(Core->Entry(0).chkNegateChecked);
  EXPECT_TRUE(Messages.empty());
}

// The frames of a file as a probe of its own decodes them, one after another.
struct TFrameList {
  std::vector<int64_t> Times;
  std::vector<bool> Keys;
};
TFrameList DecodeAll(const std::string& file) {
  TAVProbe probe;
  TFrameList frames;
  if (!probe.LoadFile(file)) return frames;
  for (bool more = probe.Decode(probe.FirstVideoStreamIndex()); more; more = probe.Decode(-1)) {
    frames.Times.push_back(probe.FrameInfo().PTS);
    frames.Keys.push_back(probe.FrameInfo().IsKeyFrame);
  }
  return frames;
}

TEST_F(OptionEditorTest, SteppingShowsTheFramesTheProbeReportsAndKeyStepsLandOnKeyFrames) {
  for (const bool h264 : {false, true}) {
    SCOPED_TRACE(h264 ? "H.264 with B-frames" : "FLV1");
    TFlvParams params;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = 2.0;
    params.GopSize = 10;
    if (h264) {
      params.VideoCodec = TFlvVideoCodec::H264;
      params.AudioCodec = TFlvAudioCodec::Aac;
      params.BFrames = 2;
    }
    const std::string file = MakeVideo(h264 ? "steps_h264.flv" : "steps_flv1.flv", params);
    const TFrameList reference = DecodeAll(file);
    ASSERT_GE(reference.Times.size(), 40u);
    if (!Window) OpenWindow();

    TAVProbe probe;
    ASSERT_TRUE(probe.LoadFile(file));
    OptionEditor& editor = Editor();
    editor.SetAVProbe(&probe);
    TrimPage& trim = *editor.tabTrim;
    EXPECT_TRUE(trim.trcPreview->isEnabled());
    // One slider step per frame of the 25 fps video.
    const int maximum = trim.trcPreview->maximum();
    const int64_t duration = probe.GetFileStreamInfo().Duration;
    EXPECT_EQ(maximum, SliderFrames({duration, true, probe.GetFirstVideoStreamInfo().DurationScaled, 25, 1}));
    EXPECT_NEAR(maximum, 50, 3);
    EXPECT_EQ(trim.CurrentPTS(), reference.Times[0]);
    EXPECT_FALSE(trim.View().Image().isNull());

    for (std::size_t frame = 1; frame <= 6; ++frame) {
      trim.btnNextFrame->click();
      ASSERT_EQ(trim.CurrentPTS(), reference.Times[frame]) << frame;
      EXPECT_EQ(trim.lblPTS->text().toStdString(),
                LanguageTexts().OutputSettings.PTS + TrimTimeText(reference.Times[frame]));
    }
    trim.btnPrevFrame->click();
    trim.btnPrevFrame->click();
    EXPECT_EQ(trim.CurrentPTS(), reference.Times[4]);

    trim.btnNextKeyFrame->click();
    EXPECT_TRUE(probe.FrameInfo().IsKeyFrame);
    EXPECT_EQ(trim.CurrentPTS(), reference.Times[10]);
    EXPECT_TRUE(reference.Keys[10]);
    trim.btnNextKeyFrame->click();
    EXPECT_EQ(trim.CurrentPTS(), reference.Times[20]);
    trim.btnPrevKeyFrame->click();
    EXPECT_TRUE(probe.FrameInfo().IsKeyFrame);
    EXPECT_EQ(trim.CurrentPTS(), reference.Times[10]);
    // The slider follows the frame on display.
    EXPECT_EQ(trim.trcPreview->value(), PositionAtTime(reference.Times[10], maximum, duration));

    // A slider jump shows the first frame at or after its time.
    trim.trcPreview->setValue(40);
    EXPECT_GE(trim.CurrentPTS(), TimeAtPosition(40, maximum, duration));
    EXPECT_LE(trim.CurrentPTS(), TimeAtPosition(40, maximum, duration) + 40'000);
    editor.SetAVProbe(nullptr);
  }
}

// The pictures of a file, decoded one after another by a probe of its own.
std::vector<QImage> DecodePictures(const std::string& file, std::size_t count) {
  TAVProbe probe;
  std::vector<QImage> pictures;
  if (!probe.LoadFile(file)) return pictures;
  TBitmap bitmap;
  for (bool more = probe.Decode(probe.FirstVideoStreamIndex()); more && pictures.size() < count;
       more = probe.Decode(-1)) {
    if (!probe.CopyToBitmap(bitmap)) break;
    pictures.push_back(
        QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888).copy());
  }
  return pictures;
}

// Marks set between key frames (frames 7 and 32 of a file with a key frame
// every 25): "Clip start" and "Clip end" show exactly the marked pictures,
// not the key frames after them. Clicked and typed as a user does.
TEST_F(OptionEditorTest, ClipStartAndEndShowTheMarkedFramesNotTheNextKeyFrames) {
  TFlvParams flv1;
  flv1.Width = 160;
  flv1.Height = 120;
  flv1.DurationSeconds = 3.0;
  TFlvParams h264 = flv1;
  h264.VideoCodec = TFlvVideoCodec::H264;
  h264.AudioCodec = TFlvAudioCodec::Aac;
  h264.BFrames = 2;
  const std::string files[] = {MakeVideo("marks_flv1.flv", flv1), MakeVideo("marks_h264.flv", h264)};
  OpenWindow();
  AddFiles({QString::fromStdString(files[0]), QString::fromStdString(files[1])});
  ASSERT_EQ(Captions().size(), 2);
  QTableView& list = *Window->findChild<QTableView*>(QStringLiteral("lvFiles"));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(files[row]);
    const TFrameList reference = DecodeAll(files[row]);
    const std::vector<QImage> pictures = DecodePictures(files[row], 40);
    ASSERT_GE(pictures.size(), 40u);
    ASSERT_TRUE(reference.Keys[25] && !reference.Keys[7] && !reference.Keys[32]);
    std::vector<int64_t> shown;
    std::vector<QImage> images;
    OnNextModal([&](QWidget* modal) {
      TrimPage& trim = *qobject_cast<OptionEditor*>(modal)->tabTrim;
      auto click = [](QAbstractButton* button, int times = 1) {
        for (int time = 0; time < times; ++time) QTest::mouseClick(button, Qt::LeftButton);
      };
      click(trim.btnNextFrame, 7);
      click(trim.btnStartTime);
      click(trim.btnNextKeyFrame);
      click(trim.btnNextFrame, 7);
      click(trim.btnEndTime);
      click(trim.btnNextKeyFrame);  // away from both marks
      click(trim.btnGoClipStart);
      shown.push_back(trim.CurrentPTS());
      images.push_back(trim.View().Image());
      click(trim.btnGoClipEnd);
      shown.push_back(trim.CurrentPTS());
      images.push_back(trim.View().Image());
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    ActivateWindow();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
    QTest::keyClick(&list, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], reference.Times[7]);
    EXPECT_EQ(shown[1], reference.Times[32]);
    // The pictures on screen are the marked ones, not the key frames after them.
    EXPECT_LT(MeanDifference(images[0], pictures[7]), 1.0);
    EXPECT_GT(MeanDifference(images[0], pictures[25]), 5.0);
    EXPECT_LT(MeanDifference(images[1], pictures[32]), 1.0);
  }
}

TEST_F(OptionEditorTest, TheClipChosenOnTheTrimPageIsWhatTheRunConverts) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 4.0;
  // The pitch rises by 100 Hz every whole second (440 Hz in the first).
  params.ToneStepHz = 100;
  const std::string file = MakeVideo("clip.flv", params);
  OpenWindow();
  AddFiles({QString::fromStdString(file)});
  ASSERT_EQ(Captions().size(), 1);
  QImage atStart;
  int64_t start = 0;
  int64_t end = 0;
  EditRow(0, [&](OptionEditor& editor) {
    TrimPage& trim = *editor.tabTrim;
    EXPECT_FALSE(trim.chkCutClip->isEnabled());
    trim.btnNextKeyFrame->click();  // 1 s
    for (int frame = 0; frame < 8; ++frame) trim.btnNextFrame->click();
    start = trim.CurrentPTS();
    atStart = trim.View().Image();
    trim.btnStartTime->click();
    EXPECT_EQ(trim.edtStartTime->text().toStdString(), TrimTimeText(start));
    EXPECT_FALSE(trim.chkCutClip->isEnabled());
    trim.btnNextKeyFrame->click();  // 2 s
    trim.btnNextKeyFrame->click();  // 3 s
    end = trim.CurrentPTS();
    trim.btnEndTime->click();
    EXPECT_TRUE(trim.chkCutClip->isEnabled());
    trim.chkCutClip->click();
    editor.btnOk->click();
  });
  ASSERT_GT(end - start, 1'500'000);
  EXPECT_EQ(Core->Entry(0).trcPreviewSelStart, start);
  EXPECT_EQ(Core->Entry(0).trcPreviewSelEnd, end);

  Window->Actions().start->trigger();
  ASSERT_TRUE(WaitForRunEnd());
  const std::string output = Core->FinalOutputPath(0);
  ASSERT_TRUE(fs::exists(output)) << output;
  TAVProbe converted;
  ASSERT_TRUE(converted.LoadFile(output));
  EXPECT_NEAR(static_cast<double>(converted.GetFileStreamInfo().Duration), static_cast<double>(end - start), 100'000);

  // The first sound is the input's at the start mark, not at the key frame
  // before it: the second second's pitch, rising as long after the start of
  // the sound as it does after the start mark in the input.
  const TSoundTrack sound = ReadSoundTrack(output);
  ASSERT_TRUE(sound.Found);
  const double startSeconds = static_cast<double>(start) / 1e6;
  const double riseInInput = ToneRiseTime(ReadSoundTrack(file), 1.5, 590);
  ASSERT_NEAR(riseInInput, 2.0, 0.06);  // the input's encoder lead-in
  EXPECT_NEAR(ToneFrequency(sound, 0.1, riseInInput - startSeconds - 0.05), 540, 5);
  // Only the output encoder's lead-in comes before it.
  EXPECT_LT(SoundStart(sound), 0.06);
  EXPECT_NEAR(ToneRiseTime(sound, 0.1, 590) - SoundStart(sound), riseInInput - startSeconds, 0.03);
  EXPECT_NEAR(SoundDuration(sound), static_cast<double>(end - start) / 1e6, 0.1);

  // The first picture is the one shown at the start mark, not one a few frames off.
  ASSERT_TRUE(converted.Decode(converted.FirstVideoStreamIndex()));
  TBitmap first;
  ASSERT_TRUE(converted.CopyToBitmap(first));
  const QImage firstImage =
      QImage(first.Bits(), first.Width(), first.Height(), first.Stride(), QImage::Format_BGR888)
          .scaled(atStart.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB888);
  auto difference = [&](const QImage& other) {
    const QImage shown = other.convertToFormat(QImage::Format_RGB888);
    double total = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width() * 3; ++x)
        total += std::abs(int(shown.constScanLine(y)[x]) - int(firstImage.constScanLine(y)[x]));
    return total / (shown.width() * 3.0 * shown.height());
  };
  TAVProbe input;
  ASSERT_TRUE(input.LoadFile(file));
  ASSERT_TRUE(input.Decode(input.FirstVideoStreamIndex()));
  TBitmap inputFirst;
  ASSERT_TRUE(input.CopyToBitmap(inputFirst));
  const QImage atZero(inputFirst.Bits(), inputFirst.Width(), inputFirst.Height(), inputFirst.Stride(),
                      QImage::Format_BGR888);
  EXPECT_LT(difference(atStart), 12.0);
  EXPECT_GT(difference(atZero.copy()), difference(atStart) + 10.0);
}

TEST_F(OptionEditorTest, WizardModeOpensTheEditorForEveryAddedFileOnItsFirstPage) {
  const std::string first = MakeFlv("first.flv");
  const std::string second = MakeFlv("second.flv");
  Setup.RunMode = WizardMode;
  OpenWindow();
  int opened = 0;
  auto* watcher = new QTimer(Window.get());
  QObject::connect(watcher, &QTimer::timeout, [&] {
    auto* editor = qobject_cast<OptionEditor*>(QApplication::activeModalWidget());
    if (editor == nullptr || !editor->isVisible()) return;
    ++opened;
    EXPECT_TRUE(editor->OnFirstWizardPage());
    EXPECT_TRUE(editor->btnNext->isVisible());
    EXPECT_FALSE(editor->btnBack->isVisible());
    EXPECT_FALSE(editor->pgcOptions->isVisible());
    EXPECT_TRUE(editor->edOutPath->isVisible());
    EXPECT_EQ(editor->edOutPath->Folder().toStdString(), OutFolder());
    editor->btnNext->click();
    EXPECT_TRUE(editor->pgcOptions->isVisible());
    EXPECT_TRUE(editor->btnBack->isVisible());
    editor->findChild<QCheckBox*>("chkVertFlip")->click();
    if (opened == 1) editor->btnOk->click();
    else editor->btnCancel->click();
  });
  watcher->start(20);
  AddFiles({QString::fromStdString(first), QString::fromStdString(second)});
  watcher->stop();
  EXPECT_EQ(opened, 2);
  // Finish stored the pages; Cancel stored nothing and the file stayed out.
  ASSERT_EQ(Captions(), QStringList{"first.flv"});
  EXPECT_TRUE(Core->Entry(0).chkVertFlipChecked);
}

TEST_F(OptionEditorTest, SaveAsDefaultSeedsTheNextAddedFileOnly) {
  const std::string first = MakeFlv("first.flv");
  const std::string second = MakeFlv("second.flv");
  OpenWindow();
  AddFiles({QString::fromStdString(first)});
  EditRow(0, [](OptionEditor& editor) {
    EXPECT_FALSE(editor.btnSaveAsDefault->isVisible());  // not on Trim
    editor.pgcOptions->setCurrentWidget(editor.tabNorm);
    EXPECT_TRUE(editor.btnSaveAsDefault->isVisible());
    editor.findChild<ChoiceGroup*>("grpNorm")->SetCurrentIndex(1);
    editor.findChild<QCheckBox*>("chkAudioVolume")->click();
    editor.btnSaveAsDefault->click();
    editor.btnCancel->click();
  });
  EXPECT_EQ(Core->Entry(0).grpNormItemIndex, 0);
  AddFiles({QString::fromStdString(second)});
  ASSERT_EQ(Captions().size(), 2);
  EXPECT_EQ(Core->Entry(1).grpNormItemIndex, 1);
  EXPECT_TRUE(Core->Entry(1).chkAudioVolumeChecked);
}

}  // namespace
}  // namespace vexmora::test
