#include "profiles/output_composition.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>

#include "profiles/profile_options.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

struct TCompositionCase {
  const char* Name;
  std::function<void(TProfileFields&)> Profile;
  std::function<void(TOutFileSet&)> Entry;
  std::function<void(const TOutputOptions&)> Check;
};

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

void NoChange(TOutFileSet&) {}
void NoProfileChange(TProfileFields&) {}

class Composition : public ::testing::Test {
 protected:
  TComposedOutput Compose(const TProfileFields& fields, TOutFileSet& entry) {
    return ComposeOutputOptions(entry, CellOf(fields), ClipStateOf(entry), {Dir.Path(), nullptr});
  }

  TTempDir Dir;
};

TEST_F(Composition, RulesByOutputTypeEncoderAndEntrySettings) {
  const TCompositionCase cases[] = {
      {"audio-only profile disables video",
       [](TProfileFields& f) { f = AudioOnlyFields("MP3", "mp3"); }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_TRUE(o.DisableVideo);
         EXPECT_EQ(o.AudioCodec, "libmp3lame");
         EXPECT_EQ(o.FileExt, ".mp3");
       }},
      {"a video bit rate alone keeps video",
       [](TProfileFields& f) {
         f = AudioOnlyFields("AVI", "mp3");
         f.VideoBitRate = "500";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_FALSE(o.DisableVideo);
         EXPECT_EQ(o.VideoBitrate, 500000);
       }},
      {"FLV with 48000 Hz gives 22050",
       [](TProfileFields& f) {
         f.Type = "FLV";
         f.SampleRate = "48000";
       },
       NoChange, [](const TOutputOptions& o) { EXPECT_EQ(o.AudioSampleRate, 22050); }},
      {"FLV with 44100 Hz stays", [](TProfileFields& f) { f.Type = "FLV"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.AudioSampleRate, 44100); }},
      {"FLV without a sample rate keeps the parsed 44100",
       [](TProfileFields& f) {
         f.Type = "FLV";
         f.SampleRate = "";
       },
       NoChange, [](const TOutputOptions& o) { EXPECT_EQ(o.AudioSampleRate, 44100); }},
      {"svcd gives .mpg and the SVCD target", [](TProfileFields& f) { f.Type = "svcd"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, ".mpg");
         EXPECT_EQ(o.TargetType, ttSVCD);
         EXPECT_EQ(o.NormType, ntAuto);
         EXPECT_EQ(o.NormDefault, ntPAL);
       }},
      {"vcd with the second norm choice ends in _vcd_pal.mpg",
       [](TProfileFields& f) { f.Type = "vcd"; }, [](TOutFileSet& e) { e.grpNormItemIndex = 1; },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, "_vcd_pal.mpg");
         EXPECT_TRUE(EndsWith(o.FinalFileName, "/clip_vcd_pal.mpg"));
         EXPECT_EQ(o.TargetType, ttVCD);
         EXPECT_EQ(o.NormType, ntPAL);
       }},
      {"dvd with the third norm choice ends in _dvd_ntsc.mpg",
       [](TProfileFields& f) { f.Type = "DVD"; }, [](TOutFileSet& e) { e.grpNormItemIndex = 2; },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, "_dvd_ntsc.mpg");
         EXPECT_EQ(o.TargetType, ttDVD);
       }},
      {"vob keeps its extension and is a DVD", [](TProfileFields& f) { f.Type = "vob"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, ".vob");
         EXPECT_EQ(o.TargetType, ttDVD);
       }},
      {"an output type merely inside the disc list is no disc",
       [](TProfileFields& f) { f.Type = "cd"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, ".cd");
         EXPECT_EQ(o.TargetType, ttIgnore);
       }},
      {"psp forces its container, encoders and sample rate, and keeps the profile's frame rate",
       [](TProfileFields& f) {
         f.Type = "psp";
         f.VideoEncoder = "xvid";
         f.AudioEncoder = "mp3";
         f.FrameRate = "29.97";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, "_psp.mp4");
         EXPECT_EQ(o.FileFormat, "psp");
         EXPECT_EQ(o.FrameRate, "30000/1001");
         EXPECT_EQ(o.VideoCodec, "mpeg4");
         EXPECT_EQ(o.AudioCodec, "aac");
         EXPECT_EQ(o.AudioSampleRate, 24000);
       }},
      {"decimal NTSC rates become exact, other rates stay as written",
       [](TProfileFields& f) { f.FrameRate = "23.976"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.FrameRate, "24000/1001"); }},
      {"a rate of 59.94 is 60000/1001", [](TProfileFields& f) { f.FrameRate = "59.94"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.FrameRate, "60000/1001"); }},
      {"whole and other decimal rates stay", [](TProfileFields& f) { f.FrameRate = "12.5"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.FrameRate, "12.5"); }},
      {"iPod H.264 takes the iPod preset in an MP4 file",
       [](TProfileFields& f) {
         f.Type = "ipod264";
         f.Caption = "ipod";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libx264");
         EXPECT_EQ(o.VideoPreset, "libx264-ipod320");
         EXPECT_EQ(o.ExtOptions, "bufsize=2000000\r\n");  // level 1.3's buffer
         EXPECT_EQ(o.FileFormat, "ipod");
         EXPECT_EQ(o.FileExt, ".mp4");
       }},
      {"iPhone and PSP H.264 take the 640 preset, which starts groups at scene cuts",
       [](TProfileFields& f) { f.Type = "psp264"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoPreset, "libx264-ipod640");
         EXPECT_EQ(o.ExtOptions, "keyint_min=1\r\n");
         EXPECT_EQ(o.FileExt, ".mp4");
       }},
      {"Apple TV takes Main profile H.264", [](TProfileFields& f) { f.Type = "appletv"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libx264");
         EXPECT_EQ(o.VideoPreset, "libx264-main");
       }},
      {"ipod forces MPEG-4 at 320x240", [](TProfileFields& f) { f.Type = "ipod"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FileExt, "_ipod.mp4");
         EXPECT_EQ(o.VideoCodec, "mpeg4");
         EXPECT_EQ(o.FrameSize, "320x240");
       }},
      {"rm10 and rm use RealVideo 1.0", [](TProfileFields& f) { f.Type = "RM"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "rv10");
         EXPECT_EQ(o.AudioCodec, "");
       }},
      {"wmv uses the Windows Media encoders", [](TProfileFields& f) { f.Type = "WMV"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "wmv2");
         EXPECT_EQ(o.AudioCodec, "wmav2");
       }},
      {"ogg is audio-only Vorbis", [](TProfileFields& f) { f.Type = "OGG"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_TRUE(o.DisableVideo);
         EXPECT_EQ(o.AudioCodec, "libvorbis");
       }},
      {"3gp is mono at 8000 Hz", [](TProfileFields& f) { f.Type = "3GP"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.AudioChannels, 1);
         EXPECT_EQ(o.AudioSampleRate, 8000);
       }},
      {"a 19-character caption leaves the container to the file name",
       [](TProfileFields& f) { f.Caption = "abcdefghijklmnopqrs"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.FileFormat, ""); }},
      {"an 18-character caption is the container, in lower case",
       [](TProfileFields& f) { f.Caption = "ABCDEFGHIJKLMNOPQR"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.FileFormat, "abcdefghijklmnopqr"); }},
      {"crop values are made even toward zero", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkCropChecked = true;
         e.edtCropTopText = "7";
         e.edtCropBottomText = "-3";
         e.edtCropLeftText = "x";
         e.edtCropRightText = "8";
       },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.CropTop, 6);
         EXPECT_EQ(o.CropBottom, -2);
         EXPECT_EQ(o.CropLeft, 0);
         EXPECT_EQ(o.CropRight, 8);
         EXPECT_EQ(o.PadTop, -1);
       }},
      {"pad values are made even and black", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkPadChecked = true;
         e.edtPadTopText = "5";
         e.edtPadLeftText = "10";
       },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.PadTop, 4);
         EXPECT_EQ(o.PadLeft, 10);
         EXPECT_EQ(o.PadColor, 0);
         EXPECT_EQ(o.CropTop, -1);
       }},
      {"rotate that is no number becomes 45", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkRotateChecked = true;
         e.edtRotateText = "abc";
       },
       [](const TOutputOptions& o) { EXPECT_EQ(o.VideoFilters, "rotate=45"); }},
      {"flips and negate join in their order", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkNegateChecked = e.chkHoriFlipChecked = e.chkVertFlipChecked = true;
       },
       [](const TOutputOptions& o) { EXPECT_EQ(o.VideoFilters, "vflip,hflip,negate"); }},
      {"all six filters with trimmed arguments", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkVertFlipChecked = e.chkHoriFlipChecked = e.chkNegateChecked = true;
         e.chkScaleChecked = e.chkRotateChecked = e.chkSetPTSChecked = true;
         e.edtScaleText = " 640:480 ";
         e.edtRotateText = " 90 ";
         e.edtSetPTSText = " 2*PTS";
       },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoFilters, "vflip,hflip,negate,scale=640:480,rotate=90,setpts=2*PTS");
       }},
      {"empty scale and setpts texts add no item", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkScaleChecked = e.chkSetPTSChecked = true;
         e.edtScaleText = "  ";
         e.edtSetPTSText = "";
       },
       [](const TOutputOptions& o) { EXPECT_EQ(o.VideoFilters, ""); }},
      {"dvvideo with an audio encoder word uses 16-bit PCM",
       [](TProfileFields& f) {
         f.Caption = "dv";
         f.VideoEncoder = "DVVideo";
         f.AudioEncoder = "mp3";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "dvvideo");
         EXPECT_EQ(o.AudioCodec, "pcm_s16le");
         EXPECT_EQ(o.AudioSampleRate, 48000);
         EXPECT_EQ(o.FrameRate, "25");
         EXPECT_EQ(o.ExtOptions, "target=pal-dv\r\n");
         EXPECT_EQ(o.FrameSize, "");
         EXPECT_EQ(o.FrameAspectRatio, "5:4");
       }},
      {"dvvideo without an audio encoder word leaves the audio codec",
       [](TProfileFields& f) {
         f.VideoEncoder = "dvvideo";
         f.AudioEncoder = "";
       },
       NoChange, [](const TOutputOptions& o) { EXPECT_EQ(o.AudioCodec, ""); }},
      {"encoder words map to encoders",
       [](TProfileFields& f) {
         f.VideoEncoder = "DivX";
         f.AudioEncoder = "AAC";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "mpeg4");
         EXPECT_EQ(o.VideoTag, "DIVX");
         EXPECT_EQ(o.AudioCodec, "aac");
       }},
      {"h264 uses libx264 with its default preset", NoProfileChange, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libx264");
         EXPECT_EQ(o.VideoPreset, "libx264-default");
       }},
      {"flv video leaves the encoder to the container",
       [](TProfileFields& f) { f.VideoEncoder = "flv video"; }, NoChange,
       [](const TOutputOptions& o) { EXPECT_EQ(o.VideoCodec, ""); }},
      {"profile selections fill size, rate and bit rates",
       [](TProfileFields& f) {
         f.Channels = "1";
         f.AudioBitRate = "96.4";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FrameSize, "320*240");
         EXPECT_EQ(o.FrameRate, "25");
         EXPECT_EQ(o.VideoBitrate, 800000);
         EXPECT_EQ(o.AudioBitrate, 96400);
         EXPECT_EQ(o.AudioChannels, 1);
         EXPECT_EQ(o.AudioSampleRate, 44100);
         EXPECT_EQ(o.FileFormat, "mp4");
         EXPECT_TRUE(o.DisableSubtitle);
         EXPECT_EQ(o.Info.TimeStamp, 0.0);
         EXPECT_FALSE(o.Join);
       }},
      {"bit rates too large for the record are capped",
       [](TProfileFields& f) {
         f.VideoBitRate = "2147483647";
         f.AudioBitRate = "1e30";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoBitrate, 2147483647);
         EXPECT_EQ(o.AudioBitrate, 2147483647);
       }},
      {"Original size and rate change nothing",
       [](TProfileFields& f) { f.Resolution = f.FrameRate = "Original"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.FrameSize, "");
         EXPECT_EQ(o.FrameRate, "");
         EXPECT_FALSE(o.DisableVideo);
       }},
      {"volume and aspect from the entry", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkAudioVolumeChecked = true;
         e.edtAudioVolumeText = "512";
         e.grpAspectRatioItemIndex = 2;
       },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.AudioVolume, 512);
         EXPECT_EQ(o.FrameAspectRatio, "16:9");
       }},
      {"a volume that is no number gives -1", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkAudioVolumeChecked = true;
         e.edtAudioVolumeText = "loud";
       },
       [](const TOutputOptions& o) { EXPECT_EQ(o.AudioVolume, -1); }},
      {"clip start equal to its end gives no clip", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkCutClipChecked = true;
         e.trcPreviewSelStart = e.trcPreviewSelEnd = 2000000;
       },
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.EnableCliped, 0);
         EXPECT_EQ(o.TimeLength, NoTimeValue);
         EXPECT_EQ(o.TimeStart, NoTimeValue);
       }},
      {"a clip sets its length", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkCutClipChecked = true;
         e.trcPreviewSelStart = 1000000;
         e.trcPreviewSelEnd = 3500000;
       },
       [](const TOutputOptions& o) {
         EXPECT_NE(o.EnableCliped, 0);
         EXPECT_EQ(o.TimeLength, 2500000);
       }},
      {"the text overlay takes the entry's text and font", NoProfileChange,
       [](TOutFileSet& e) {
         e.chkHookTxtChecked = true;
         e.edtHookTxtText = "hello";
         e.sEdAddTextLeftValue = 7;
         e.TextFontDalog = {"Sans", 22, 0x00FF00, TFontStyles{fsItalic}};
       },
       [](const TOutputOptions& o) {
         EXPECT_TRUE(o.CustomHook);
         EXPECT_NE(o.AddTxetEnabled, 0);
         EXPECT_EQ(o.AddTxet, "hello");
         EXPECT_EQ(o.AddTextLeft, 7);
         EXPECT_EQ(o.AddTextFontDalogName, "Sans");
         EXPECT_EQ(o.AddTextFontDalogSize, 22);
         EXPECT_EQ(o.AddTextFontDalogColor, 0x00FF00);
         EXPECT_EQ(o.AddTextFontDalogStyle, TFontStyles{fsItalic});
         EXPECT_EQ(o.AddImgEnabled, 0);
       }},
  };

  for (const TCompositionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProfileFields fields;
    c.Profile(fields);
    TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
    c.Entry(entry);
    const TComposedOutput composed = Compose(fields, entry);
    c.Check(composed.Options);
    EXPECT_EQ(composed.Options.FinalFileName, Dir.File(entry.OutputFileName));
  }
}

TEST_F(Composition, InputOptionsCarryTheClipStartOnlyWhenTheClipHolds) {
  TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
  entry.chkCutClipChecked = true;
  entry.trcPreviewSelStart = 1000000;
  entry.trcPreviewSelEnd = 3000000;
  const TInputOptions in = ComposeInputOptions(entry.FileName, "", ClipStateOf(entry));
  EXPECT_EQ(in.FileName, "/in/clip.flv");
  EXPECT_EQ(in.TimeStart, 1000000);

  entry.chkCutClipChecked = false;
  EXPECT_EQ(ComposeInputOptions(entry.FileName, "flv", ClipStateOf(entry)).TimeStart, NoTimeValue);
  EXPECT_EQ(ComposeInputOptions(entry.FileName, "flv", ClipStateOf(entry)).FileFormat, "flv");
}

TEST_F(Composition, StoredClipAppliesOnlyWithAPositiveEndAfterTheStart) {
  struct TCase {
    int64_t Start, End;
    bool Checked, Holds;
  };
  const TCase cases[] = {{0, 0, true, false}, {0, 5, true, true},  {0, 5, false, false},
                         {5, 5, true, false}, {6, 5, true, false}, {-10, -5, true, false}};
  for (const TCase& c : cases) {
    TOutFileSet entry;
    entry.trcPreviewSelStart = c.Start;
    entry.trcPreviewSelEnd = c.End;
    entry.chkCutClipChecked = c.Checked;
    EXPECT_EQ(ClipStateOf(entry).Holds(), c.Holds) << c.Start << ".." << c.End;
  }
}

TEST_F(Composition, AddedImageIsDecodedIntoABitmap) {
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(QColor(10, 20, 30));
  picture.setPixelColor(3, 2, QColor(200, 100, 50));
  const std::string path = Dir.File("logo.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));

  TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
  entry.chkAddImageChecked = true;
  entry.edtImageFileText = path;
  entry.edtAlphaBlendValue = 180;
  const TComposedOutput composed = Compose(TProfileFields{}, entry);

  ASSERT_NE(composed.Image, nullptr);
  EXPECT_EQ(composed.Options.FBitmapImg, composed.Image.get());
  EXPECT_NE(composed.Options.AddImgEnabled, 0);
  EXPECT_TRUE(composed.Options.CustomHook);
  EXPECT_EQ(composed.Options.AlphaBlendValue, 180);
  EXPECT_EQ(composed.Options.AddImageFileName, path);
  ASSERT_EQ(composed.Image->Width(), 4);
  ASSERT_EQ(composed.Image->Height(), 3);
  const uint8_t* first = composed.Image->ScanLine(0);
  EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{30, 20, 10}));
  const uint8_t* last = composed.Image->ScanLine(2) + 3 * 3;
  EXPECT_EQ((std::vector<int>{last[0], last[1], last[2]}), (std::vector<int>{50, 100, 200}));
}

TEST_F(Composition, UnreadableImageTurnsTheImageOverlayOff) {
  const std::string path = Dir.File("broken.png");
  WriteTextFile(path, "this is no picture");
  for (const std::string& file : {path, Dir.File("missing.png"), std::string()}) {
    TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
    entry.chkAddImageChecked = true;
    entry.edtImageFileText = file;
    const TComposedOutput composed = Compose(TProfileFields{}, entry);
    EXPECT_EQ(composed.Image, nullptr) << file;
    EXPECT_EQ(composed.Options.FBitmapImg, nullptr);
    EXPECT_EQ(composed.Options.AddImgEnabled, 0);
    EXPECT_EQ(composed.Options.AddImageFileName, "");
    EXPECT_FALSE(composed.Options.CustomHook);
    EXPECT_FALSE(entry.chkAddImageChecked);
    EXPECT_EQ(entry.edtImageFileText, "");
  }
}

bool HasLine(const TOutputOptions& out, const std::string& line) {
  return ("\r\n" + out.ExtOptions).find("\r\n" + line + "\r\n") != std::string::npos;
}

// The words of the later profiles: stream copy, the constant-quality
// encoders, and fast start for the MP4 family.
TEST_F(Composition, KeptStreamsQualityAndFastStart) {
  const TCompositionCase cases[] = {
      {"copy keeps both streams",
       [](TProfileFields& f) {
         f.Resolution = f.FrameRate = "Original";
         f.VideoEncoder = f.AudioEncoder = "copy";
         f.VideoBitRate = f.AudioBitRate = "";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "copy");
         EXPECT_EQ(o.AudioCodec, "copy");
         EXPECT_FALSE(o.DisableVideo);
         EXPECT_EQ(o.FrameSize, "");
         EXPECT_EQ(o.VideoBitrate, -1);  // not set
       }},
      {"MKV keeps a copied video instead of H.264",
       [](TProfileFields& f) {
         f.Type = "MKV";
         f.Caption = "matroska";
         f.VideoEncoder = "copy";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "copy");
         EXPECT_EQ(o.VideoPreset, "");
       }},
      {"MKV keeps AV1",
       [](TProfileFields& f) {
         f.Type = "MKV";
         f.Caption = "matroska";
         f.VideoEncoder = "av1";
         f.AudioEncoder = "opus";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libsvtav1");
         EXPECT_EQ(o.AudioCodec, "libopus");
         EXPECT_TRUE(HasLine(o, "preset=8"));
       }},
      {"MKV still turns an old encoder into H.264",
       [](TProfileFields& f) {
         f.Type = "MKV";
         f.Caption = "matroska";
         f.VideoEncoder = "mpeg4";
       },
       NoChange, [](const TOutputOptions& o) { EXPECT_EQ(o.VideoCodec, "libx264"); }},
      {"a quality becomes the encoder's CRF, no bit rate",
       [](TProfileFields& f) { f.VideoBitRate = "q23"; }, NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libx264");
         EXPECT_EQ(o.VideoBitrate, -1);  // not set
         EXPECT_TRUE(HasLine(o, "crf=23"));
       }},
      {"HEVC into MP4",
       [](TProfileFields& f) {
         f.VideoEncoder = "hevc";
         f.VideoBitRate = "q28";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libx265");
         EXPECT_TRUE(HasLine(o, "crf=28"));
       }},
      {"VP9 and Opus into WebM at a usable speed",
       [](TProfileFields& f) {
         f.Type = "WEBM";
         f.Caption = "webm";
         f.VideoEncoder = "vp9";
         f.VideoBitRate = "q32";
         f.AudioEncoder = "opus";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_EQ(o.VideoCodec, "libvpx-vp9");
         EXPECT_EQ(o.AudioCodec, "libopus");
         EXPECT_EQ(o.FileExt, ".webm");
         EXPECT_TRUE(HasLine(o, "crf=32"));
         EXPECT_TRUE(HasLine(o, "cpu-used=4"));
         EXPECT_EQ(o.VideoBitrate, -1);  // not set
       }},
      {"a quality on an audio-only profile asks nothing of a video encoder",
       [](TProfileFields& f) {
         f = AudioOnlyFields("M4A", "aac");
         f.Caption = "ipod";
         f.VideoBitRate = "q23";
       },
       NoChange,
       [](const TOutputOptions& o) {
         EXPECT_TRUE(o.DisableVideo);
         EXPECT_FALSE(HasLine(o, "crf=23"));
       }},
  };
  for (const TCompositionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProfileFields fields;
    c.Profile(fields);
    TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
    c.Entry(entry);
    c.Check(Compose(fields, entry).Options);
  }
}

TEST_F(Composition, UnparsableProfileCellThrows) {
  TProfileFields fields;
  fields.Image = "x";
  TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
  EXPECT_THROW(Compose(fields, entry), ProfileFormatError);
}

TEST(EncoderNames, OldNamesMapToThisBuildsNames) {
  EXPECT_EQ(CurrentEncoderName("libfaac"), "aac");
  EXPECT_EQ(CurrentEncoderName("vorbis"), "libvorbis");
  EXPECT_EQ(CurrentEncoderName("libxvid"), "libxvid");
  EXPECT_EQ(CurrentEncoderName(""), "");
}

}  // namespace
}  // namespace vexmora::test
