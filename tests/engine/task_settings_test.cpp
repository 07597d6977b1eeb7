#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/engine_test_support.h"
#include "tests/fixtures/log_capture.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace vexmora::test {
namespace {

using TaskSettings = EngineTest;

TEST_F(TaskSettings, ResetRestoresDefaultsAndCreatesTemplates) {
  Task.SetFrameSize("640x480");
  Task.SetAudioCodec("copy");
  Task.SetOption("map", "0.1");
  Task.SetLibraryOption("g", "12");
  Task.ResetTask();
  EXPECT_EQ(Task.Fframe_width, 0);
  EXPECT_FALSE(Task.Faudio_stream_copy);
  EXPECT_TRUE(Task.Fstream_maps.empty());
  EXPECT_EQ(Task.Options()->opt_name_count(), 0);
  EXPECT_EQ(Task.Fpadcolor, (std::array<int, 3>{16, 128, 128}));
  EXPECT_EQ(Task.Frecording_time, INT64_MAX);
  EXPECT_EQ(Task.FTotalOutputDuration, -1);
  for (int i = 0; i < TFFOptions::CodecTemplateCount; ++i) EXPECT_NE(Task.Options()->avcodec_opts(i), nullptr);
  EXPECT_NE(Task.Options()->avformat_opts(), nullptr);
  EXPECT_NE(Task.Options()->sws_opts(), nullptr);
}

TEST_F(TaskSettings, CropIsCheckedAgainstTheRemainingPicture) {
  // No video input yet: the height is 0, so even a crop of 0 is outside.
  EXPECT_EQ(RaisedMessage([&] { Task.SetCropTop(0); }),
            "Vertical crop dimensions are outside the range of the original image.\n"
            "Remember to crop first and scale second.");
  Task.SetCropTop(-1);
  EXPECT_EQ(Task.Fframe_topBand, 0);

  Task.SetFrameSize("320x240");
  Task.SetCropTop(40);
  Task.SetCropBottom(20);
  Task.SetCropLeft(10);
  EXPECT_EQ(Task.Fframe_height, 180);
  EXPECT_EQ(Task.Fframe_width, 310);
  EXPECT_EQ(RaisedMessage([&] { Task.SetCropRight(310); }),
            "Horizontal crop dimensions are outside the range of the original image.\n"
            "Remember to crop first and scale second.");
  EXPECT_EQ(Task.Fframe_rightBand, 0);
  EXPECT_EQ(Task.Fframe_width, 310);
}

TEST_F(TaskSettings, AspectRatioForms) {
  struct TCase {
    const char* Text;
    float Ratio;  // 0: raises
  } cases[] = {{"16:9", 16.0f / 9}, {"4:3", 4.0f / 3}, {"1.7777", 1.7777f},
               {"16:0", 0},         {"wide", 0},       {"x:9", 0}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Task.Fframe_aspect_ratio = 0.5f;
    if (c.Ratio == 0) {
      EXPECT_EQ(RaisedMessage([&] { Task.SetAspectRatio(c.Text); }),
                "Incorrect aspect ratio specification.");
      EXPECT_FLOAT_EQ(Task.Fframe_aspect_ratio, 0.5f);
    } else {
      Task.SetAspectRatio(c.Text);
      EXPECT_FLOAT_EQ(Task.Fframe_aspect_ratio, c.Ratio);
    }
  }
}

TEST_F(TaskSettings, ValidationMessages) {
  struct TCase {
    std::function<void(TCustomFFmpeg&)> Call;
    const char* Message;
  } cases[] = {
      {[](TCustomFFmpeg& t) { t.SetFrameRate("fast"); }, "Incorrect frame rate"},
      {[](TCustomFFmpeg& t) { t.SetFrameSize("huge"); }, "Incorrect frame size"},
      {[](TCustomFFmpeg& t) { t.SetPixelFormat("rgb999"); }, "Unknown pixel format requested: rgb999"},
      {[](TCustomFFmpeg& t) { t.SetQScale(0); }, "qscale must be > 0.0 and <= 255"},
      {[](TCustomFFmpeg& t) { t.SetQScale(255.5f); }, "qscale must be > 0.0 and <= 255"},
      {[](TCustomFFmpeg& t) { t.SetPass(3); }, "pass number can be only 1 or 2"},
      {[](TCustomFFmpeg& t) { t.SetVideoTag("XVI"); }, "video tag parameter must be 4 chars"},
      {[](TCustomFFmpeg& t) { t.SetAudioTag("mp4a1"); }, "audio tag parameter must be 4 chars"},
      {[](TCustomFFmpeg& t) { t.SetSubtitleTag("tx"); }, "subtitle tag parameter must be 4 chars"},
      {[](TCustomFFmpeg& t) { t.AddMetadata("title"); }, "Missing ="},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedMessage([&] { c.Call(Task); }), c.Message);
  EXPECT_TRUE(Task.Fmetadata.empty());
  EXPECT_EQ(Task.Fvideo_codec_tag, 0u);
  EXPECT_EQ(Task.Fframe_pix_fmt, -1);
}

TEST_F(TaskSettings, SettersStoreParsedValuesAndIgnoreEmptyOrNegative) {
  Task.SetFrameRate("30000/1001");
  Task.SetFrameRate("");
  EXPECT_EQ(Task.Fframe_rate.num, 30000);
  EXPECT_EQ(Task.Fframe_rate.den, 1001);
  Task.SetFrameSize("vga");
  EXPECT_EQ(Task.Fframe_width, 640);
  EXPECT_EQ(Task.Fframe_height, 480);
  Task.SetVideoTag("XVID");
  EXPECT_EQ(Task.Fvideo_codec_tag, MKTAG('X', 'V', 'I', 'D'));
  Task.SetPadTop(-5);
  Task.SetAudioSampleRate(0);
  Task.SetAudioChannels(-1);
  Task.SetAudioVolume(-1);
  Task.SetMuxPreload(0);
  EXPECT_EQ(Task.Fframe_padtop, 0);
  EXPECT_EQ(Task.Faudio_sample_rate, 44100);
  EXPECT_EQ(Task.Faudio_channels, 2);
  EXPECT_EQ(Task.Faudio_volume, 256);
  EXPECT_FLOAT_EQ(Task.Fmux_preload, 0.5f);
  Task.SetRecordingTime(AV_NOPTS_VALUE);
  EXPECT_EQ(Task.FTotalOutputDuration, -1);
  Task.SetRecordingTime(90000000);
  EXPECT_EQ(Task.Frecording_time, 90000000);
  EXPECT_DOUBLE_EQ(Task.Frecording_time_f, 90.0);
  EXPECT_EQ(Task.FTotalOutputDuration, 90000000);
  Task.SetFormat("pgmyuv");
  EXPECT_EQ(Task.Flast_asked_format, "image2");
  EXPECT_TRUE(Task.Fpgmyuv_compatibility_hack);
}

TEST_F(TaskSettings, CopyCodecSetsTheFlagAndALaterNameKeepsIt) {
  Task.SetVideoCodec("copy");
  EXPECT_TRUE(Task.Fvideo_stream_copy);
  EXPECT_TRUE(Task.Fvideo_codec_name.empty());
  Task.SetVideoCodec("mpeg4");
  EXPECT_EQ(Task.Fvideo_codec_name, "mpeg4");
  EXPECT_TRUE(Task.Fvideo_stream_copy);
  Task.SetVideoCodec("");
  EXPECT_EQ(Task.Fvideo_codec_name, "mpeg4");
}

TEST_F(TaskSettings, PadColourBecomesYCbCr) {
  struct TCase {
    int Color;  // 0x00BBGGRR
    std::array<int, 3> YCbCr;
  } cases[] = {{0x000000, {0, 128, 128}},
               {0xFFFFFF, {255, 128, 128}},
               {0x0000FF, {76, 85, 255}},
               {0xFF0000, {29, 255, 107}}};
  for (const auto& c : cases) {
    Task.SetPadColor(c.Color);
    EXPECT_EQ(Task.Fpadcolor, c.YCbCr) << std::hex << c.Color;
  }
}

TEST_F(TaskSettings, FormatListsAreLoggedFromTheLibraryTables) {
  TLogCapture log;
  Task.SetPixelFormat("list");
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(AV_PIX_FMT_NB) + 1);
  EXPECT_EQ(lines[0].Text, "name nb_components nb_bits");
  EXPECT_EQ(lines[1].Text.rfind("yuv420p", 0), 0u);
  EXPECT_EQ(lines[1].Level, llInfo);
  EXPECT_EQ(Task.Fframe_pix_fmt, -1);

  TLogCapture sampleLog;
  Task.SetAudioSampleFormat("list");
  lines = sampleLog.Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(AV_SAMPLE_FMT_NB) + 1);
  EXPECT_EQ(lines[0].Text, "name   depth");
  EXPECT_EQ(lines[1].Text, "u8        8");
  Task.SetAudioSampleFormat("s16");
  EXPECT_EQ(Task.Faudio_sample_fmt, AV_SAMPLE_FMT_S16);
  Task.SetAudioSampleFormat("none-such");
  EXPECT_EQ(Task.Faudio_sample_fmt, -1);
}

TEST_F(TaskSettings, LibraryOptionsFollowTheSearchOrderAndReachNewContexts) {
  EXPECT_TRUE(Task.SetLibraryOption("b", "500000"));
  EXPECT_TRUE(Task.SetLibraryOption("ab", "96000"));
  EXPECT_TRUE(Task.SetLibraryOption("packetsize", "2324"));  // container template
  EXPECT_FALSE(Task.SetLibraryOption("no_such_option", "1"));
  EXPECT_FALSE(Task.SetLibraryOption("g", " "));
  EXPECT_FALSE(Task.SetLibraryOption("g", "twelve"));
  EXPECT_EQ(Task.Options()->opt_names(), (std::vector<std::string>{"b", "ab", "packetsize"}));

  AVCodecContext* video = avcodec_alloc_context3(nullptr);
  AVCodecContext* audio = avcodec_alloc_context3(nullptr);
  AVFormatContext* output = avformat_alloc_context();
  Task.Options()->ApplyTo(video, otVideoEncoder);
  Task.Options()->ApplyTo(audio, otAudioEncoder);
  Task.Options()->ApplyTo(output, otOutputContainer);
  EXPECT_EQ(video->bit_rate, 500000);
  EXPECT_EQ(audio->bit_rate, 96000);  // "ab" is the audio form of "b"
  EXPECT_EQ(output->packet_size, 2324u);
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  avformat_free_context(output);
}

// A flag-type option given with "+" or "-" (or a flag named alone) changes
// only those bits of the new context's own default; a number is the whole
// value. libx264 closes its GOPs by default, muxers rewrite stream headers.
TEST_F(TaskSettings, FlagOptionsChangeOnlyTheirBitsOfEachContextsDefault) {
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  struct TCase {
    std::vector<std::pair<const char*, const char*>> Options;
    const AVCodec* Codec;
    int64_t Expected;  // the encoder's "flags"
  } cases[] = {
      {{{"flags", "+loop"}}, x264, AV_CODEC_FLAG_LOOP_FILTER | AV_CODEC_FLAG_CLOSED_GOP},
      {{{"flags", "loop"}}, x264, AV_CODEC_FLAG_LOOP_FILTER | AV_CODEC_FLAG_CLOSED_GOP},
      {{{"flags", "+loop"}, {"flags", "-cgop"}}, x264, AV_CODEC_FLAG_LOOP_FILTER},
      {{{"flags", "-cgop+qscale"}, {"flags", "+cgop"}}, x264, AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_CLOSED_GOP},
      {{{"flags", "+loop"}}, nullptr, AV_CODEC_FLAG_LOOP_FILTER},
      {{{"flags", "0"}}, x264, 0},
  };
  for (const TCase& c : cases) {
    std::string name;
    for (const auto& [option, value] : c.Options) name += std::string(option) + "=" + value + " ";
    SCOPED_TRACE(name + (c.Codec != nullptr ? c.Codec->name : "generic"));
    Task.ResetTask();
    for (const auto& [option, value] : c.Options) ASSERT_TRUE(Task.SetLibraryOption(option, value));
    AVCodecContext* encoder = avcodec_alloc_context3(c.Codec);
    Task.Options()->ApplyTo(encoder, otVideoEncoder);
    EXPECT_EQ(static_cast<uint32_t>(encoder->flags), static_cast<uint32_t>(c.Expected));
    avcodec_free_context(&encoder);
  }

  Task.ResetTask();
  ASSERT_TRUE(Task.SetLibraryOption("fflags", "+genpts"));
  AVFormatContext* output = avformat_alloc_context();
  const int defaults = output->flags;
  Task.Options()->ApplyTo(output, otOutputContainer);
  EXPECT_EQ(output->flags, defaults | AVFMT_FLAG_GENPTS);
  EXPECT_NE(defaults & AVFMT_FLAG_AUTO_BSF, 0);
  avformat_free_context(output);
}

TEST_F(TaskSettings, LowBitrateWarns) {
  TLogCapture log;
  EXPECT_TRUE(Task.SetBitrate("b", "800"));
  EXPECT_TRUE(log.Contains(
      "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"));
}

}  // namespace
}  // namespace vexmora::test
