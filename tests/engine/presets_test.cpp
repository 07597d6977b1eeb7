#include <gtest/gtest.h>

#include <fstream>

#include "engine/x264_preset_translation.h"
#include "tests/engine/engine_test_support.h"
#include "tests/fixtures/temp_dir.h"
#include "medialib/av_owners.h"

namespace vexmora::test {
namespace {

using TargetPresets = EngineTest;
using EncoderPresets = EngineTest;

// The value a private encoder option takes when `options` are applied.
int64_t PrivateOption(const AVDictionary* options, const char* name, const AVCodec* codec) {
  AVCodecContext* context = avcodec_alloc_context3(codec);
  TDictionary copy;
  av_dict_copy(copy.Address(), options, 0);
  av_opt_set_dict(context->priv_data, copy.Address());
  int64_t value = -100;
  av_opt_get_int(context->priv_data, name, 0, &value);
  avcodec_free_context(&context);
  return value;
}

TEST_F(TargetPresets, NormComesFromTheFrameRateOrTheDefault) {
  struct TCase {
    AVRational Rate;
    const char* DefaultNorm;
    int Width, Height;
  } cases[] = {
      {{30000, 1001}, "pal", 352, 240},  // the rate decides NTSC
      {{25, 1}, "ntsc", 352, 288},       // the rate decides PAL
      {{15, 1}, "ntsc", 352, 240},       // undecided: the default norm
      {{15, 1}, "pal", 352, 288},
      {{15, 1}, "film", 352, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rate.num << "/" << c.Rate.den << " " << c.DefaultNorm);
    Task.ResetTask();
    Task.Fframe_rate = c.Rate;
    Task.SetTarget("vcd", "auto", c.DefaultNorm);
    EXPECT_EQ(Task.Fframe_width, c.Width);
    EXPECT_EQ(Task.Fframe_height, c.Height);
  }
}

TEST_F(TargetPresets, VcdSettings) {
  Task.Fframe_rate = {30000, 1001};
  Task.SetTarget("vcd", "auto", "ntsc");
  EXPECT_EQ(Task.Fvideo_codec_name, "mpeg1video");
  EXPECT_EQ(Task.Faudio_codec_name, "mp2");
  EXPECT_EQ(Task.Flast_asked_format, "vcd");
  EXPECT_EQ(Task.Fframe_rate.num, 30000);
  EXPECT_EQ(Task.Fframe_rate.den, 1001);
  EXPECT_EQ(Task.Options()->avcodec_opts(0)->gop_size, 18);
  EXPECT_EQ(Task.Options()->avcodec_opts(0)->rc_max_rate, 1150000);
  EXPECT_EQ(Task.Options()->avcodec_opts(1)->bit_rate, 224000);
  EXPECT_FLOAT_EQ(Task.Fmux_preload, 0.44f);
  EXPECT_FLOAT_EQ(Task.Fframe_aspect_ratio, 4.0f / 3);
}

TEST_F(TargetPresets, ExplicitNormsAndOtherTypes) {
  Task.SetOption("target", "ntsc-dvd");
  EXPECT_EQ(Task.Fframe_height, 480);
  EXPECT_EQ(Task.Faudio_codec_name, "ac3");
  EXPECT_EQ(Task.Faudio_sample_rate, 48000);
  EXPECT_FLOAT_EQ(Task.Fframe_aspect_ratio, 16.0f / 9);

  Task.ResetTask();
  Task.Faudio_channels = 1;
  Task.SetOption("target", "pal-svcd");
  EXPECT_EQ(Task.Fframe_width, 480);
  EXPECT_EQ(Task.Fframe_height, 576);
  EXPECT_EQ(Task.Faudio_channels, 2);
  const AVCodec* mpeg2 = avcodec_find_encoder_by_name("mpeg2video");
  AVCodecContext* encoder = avcodec_alloc_context3(mpeg2);
  TDictionary options;
  Task.Options()->CollectPrivateOptions(encoder, options.Address());
  avcodec_free_context(&encoder);
  EXPECT_EQ(PrivateOption(options.get(), "scan_offset", mpeg2), 1);

  Task.ResetTask();
  Task.SetOption("target", "film-dv");
  EXPECT_EQ(Task.Fframe_pix_fmt, AV_PIX_FMT_YUV411P);
  EXPECT_EQ(Task.Fframe_rate.num, 24000);

  Task.ResetTask();
  Task.SetTarget("dv50", "pal", "ntsc");
  EXPECT_EQ(Task.Fframe_pix_fmt, AV_PIX_FMT_YUV422P);
}

TEST_F(TargetPresets, UndetectableNormNeedsAFrameRate) {
  EXPECT_EQ(RaisedMessage([&] { Task.SetTarget("vcd", "auto", "ntsc"); }), "frame_rate is invalid.");
  EXPECT_EQ(Task.Fvideo_codec_name, "");
}

TEST(PresetTranslation, OldLibx264LinesBecomeTodaysOptions) {
  using TLines = std::vector<TOptionLine>;
  EXPECT_EQ(TranslatePresetLine("me_method", "umh"), (TLines{{"motion-est", "umh"}}));
  EXPECT_EQ(TranslatePresetLine("directpred", "3"), (TLines{{"direct-pred", "auto"}}));
  EXPECT_EQ(TranslatePresetLine("cqp", "0"), (TLines{{"qp", "0"}}));
  EXPECT_EQ(TranslatePresetLine("subq", "7"), (TLines{{"subq", "7"}}));
  EXPECT_EQ(TranslatePresetLine("partitions", "+parti8x8+parti4x4-partp4x4+partb8x8"),
            (TLines{{"partitions", "i8x8,i4x4,b8x8"}}));
  EXPECT_EQ(TranslatePresetLine("partitions", "-parti8x8-parti4x4"), (TLines{{"partitions", "none"}}));
  EXPECT_EQ(TranslatePresetLine("flags2", "-bpyramid+wpred-mixed_refs+dct8x8+fastpskip+mbtree"),
            (TLines{{"b-pyramid", "none"},
                    {"weightb", "1"},
                    {"mixed-refs", "0"},
                    {"8x8dct", "1"},
                    {"fast-pskip", "1"},
                    {"mbtree", "1"}}));
  EXPECT_TRUE(TranslatePresetLine("directpred", "9").empty());
}

TEST_F(EncoderPresets, CodecNamePlusPresetFindsTheTranslatedBuiltIn) {
  Task.SetVideoCodec("libx264");
  Task.ApplyPreset("vpre", "hq");
  AVCodecContext* video = Task.Options()->avcodec_opts(0);
  EXPECT_EQ(video->me_subpel_quality, 8);
  EXPECT_EQ(video->refs, 4);
  EXPECT_EQ(video->max_b_frames, 3);
  EXPECT_EQ(video->gop_size, 250);

  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(x264);
  TDictionary options;
  Task.Options()->CollectPrivateOptions(encoder, options.Address());
  avcodec_free_context(&encoder);
  EXPECT_EQ(PrivateOption(options.get(), "motion-est", x264), 2);   // umh
  EXPECT_EQ(PrivateOption(options.get(), "direct-pred", x264), 3);  // auto
  EXPECT_EQ(PrivateOption(options.get(), "b_strategy", x264), 2);
  EXPECT_EQ(PrivateOption(options.get(), "weightb", x264), 1);
  EXPECT_EQ(PrivateOption(options.get(), "sc_threshold", x264), 40);
}

TEST_F(EncoderPresets, EveryBuiltInPresetAppliesWithoutRaising) {
  for (const char* name : {"baseline", "default", "fastfirstpass", "hq", "ipod320", "ipod640",
                           "lossless_fast", "lossless_max", "lossless_medium", "lossless_slow",
                           "lossless_slower", "lossless_ultrafast", "main", "max", "normal",
                           "slowfirstpass"}) {
    for (const char* codec : {"libx264", "mpeg4"}) {
      SCOPED_TRACE(testing::Message() << codec << " " << name);
      Task.ResetTask();
      Task.SetVideoCodec(codec);
      EXPECT_NO_THROW(Task.ApplyPreset("vpre", std::string("libx264-") + name));
    }
  }
}

TEST_F(EncoderPresets, PresetFiles) {
  TTempDir folder;
  EXPECT_EQ(RaisedMessage([&] { Task.ApplyPreset("fpre", "libx264-hq"); }),
            "Preset \"libx264-hq\" not found");

  const std::string good = folder.File("good.ffpreset");
  std::ofstream(good) << "  \r\nvcodec=mpeg4\r\n\r\n g=30 \nACODEC=libmp3lame\n";
  Task.ApplyPreset("fpre", good);
  EXPECT_EQ(Task.Fvideo_codec_name, "mpeg4");
  EXPECT_EQ(Task.Faudio_codec_name, "libmp3lame");
  EXPECT_EQ(Task.Options()->avcodec_opts(0)->gop_size, 30);

  const std::string noEquals = folder.File("noequals.ffpreset");
  std::ofstream(noEquals) << "g=30\nbframes\n";
  EXPECT_EQ(RaisedMessage([&] { Task.ApplyPreset("fpre", noEquals); }),
            noEquals + ": Invalid syntax: \"bframes\"");

  const std::string unknown = folder.File("unknown.ffpreset");
  std::ofstream(unknown) << "warp=9\n";
  EXPECT_EQ(RaisedMessage([&] { Task.ApplyPreset("fpre", unknown); }),
            unknown + ": Invalid option or argument: \"warp=9\", parsed as \"warp\" = \"9\"");
  Task.ApplyPreset("vpre", "");  // ignored
}

}  // namespace
}  // namespace vexmora::test
