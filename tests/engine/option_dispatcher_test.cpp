#include <gtest/gtest.h>

#include <functional>

#include "engine/option_forms.h"
#include "tests/engine/engine_test_support.h"
#include "tests/fixtures/log_capture.h"

namespace vexmora::test {
namespace {

using OptionDispatcher = EngineTest;

TEST_F(OptionDispatcher, EachNameReachesItsSetting) {
  struct TCase {
    const char* Name;
    const char* Value;
    std::function<bool(const TCustomFFmpeg&)> Took;
  } cases[] = {
      {"f", "avi", [](const TCustomFFmpeg& t) { return t.Flast_asked_format == "avi"; }},
      {"t", "00:01:30", [](const TCustomFFmpeg& t) { return t.Frecording_time == 90000000 && t.FTotalOutputDuration == 90000000; }},
      {"fs", "1048576", [](const TCustomFFmpeg& t) { return t.Flimit_filesize == 1048576; }},
      {"ss", "12.5", [](const TCustomFFmpeg& t) { return t.Fstart_time == 12500000; }},
      {"itsoffset", "-2", [](const TCustomFFmpeg& t) { return t.Finput_ts_offset == -2000000; }},
      {"timestamp", "2010-05-01 12:00:00Z", [](const TCustomFFmpeg& t) { return t.Frec_timestamp == 1272715200; }},
      {"metadata", "title=Clip", [](const TCustomFFmpeg& t) { return t.Fmetadata.size() == 1 && t.Fmetadata[0].second == "Clip"; }},
      {"dframes", "7", [](const TCustomFFmpeg& t) { return t.Fmax_frames[AVMEDIA_TYPE_DATA] == 7; }},
      {"vframes", "8", [](const TCustomFFmpeg& t) { return t.Fmax_frames[AVMEDIA_TYPE_VIDEO] == 8; }},
      {"aframes", "9", [](const TCustomFFmpeg& t) { return t.Fmax_frames[AVMEDIA_TYPE_AUDIO] == 9; }},
      {"loop_output", "3", [](const TCustomFFmpeg& t) { return t.Floop_output == 3; }},
      {"v", "-1", [](const TCustomFFmpeg& t) { return t.Fverbose == -1; }},
      {"vsync", "2", [](const TCustomFFmpeg& t) { return t.Fvideo_sync_method == 2; }},
      {"async", "1", [](const TCustomFFmpeg& t) { return t.Faudio_sync_method == 1; }},
      {"adrift_threshold", "0.25", [](const TCustomFFmpeg& t) { return t.Faudio_drift_threshold == 0.25f; }},
      {"vglobal", "1", [](const TCustomFFmpeg& t) { return t.Fvideo_global_header == 1; }},
      {"copyts", "0", [](const TCustomFFmpeg& t) { return t.Fcopy_ts; }},
      {"xerror", "0", [](const TCustomFFmpeg& t) { return t.Fexit_on_error; }},
      {"shortest", "1", [](const TCustomFFmpeg& t) { return t.Fopt_shortest; }},
      {"vn", "", [](const TCustomFFmpeg& t) { return t.Fvideo_disable; }},
      {"an", "yes", [](const TCustomFFmpeg& t) { return t.Faudio_disable; }},
      {"sn", "1", [](const TCustomFFmpeg& t) { return t.Fsubtitle_disable; }},
      {"dump", "0", [](const TCustomFFmpeg& t) { return !t.Fdo_pkt_dump; }},
      {"dts_delta_threshold", "5", [](const TCustomFFmpeg& t) { return t.Fdts_delta_threshold == 5.0f; }},
      {"programid", "-4", [](const TCustomFFmpeg& t) { return t.Fopt_programid == -4; }},
      {"copyinkf", "1", [](const TCustomFFmpeg& t) { return t.Fcopy_initial_nonkeyframes; }},
      {"r", "25", [](const TCustomFFmpeg& t) { return t.Fframe_rate.num == 25 && t.Fframe_rate.den == 1; }},
      {"s", "352x288", [](const TCustomFFmpeg& t) { return t.Fframe_width == 352 && t.Fframe_height == 288; }},
      {"aspect", "16:9", [](const TCustomFFmpeg& t) { return t.Fframe_aspect_ratio > 1.77f; }},
      {"pix_fmt", "yuv422p", [](const TCustomFFmpeg& t) { return t.Fframe_pix_fmt == AV_PIX_FMT_YUV422P; }},
      {"padleft", "8", [](const TCustomFFmpeg& t) { return t.Fframe_padleft == 8; }},
      {"padcolor", "255", [](const TCustomFFmpeg& t) { return t.Fpadcolor[0] == 76; }},
      {"intra", "1", [](const TCustomFFmpeg& t) { return t.Fintra_only; }},
      {"vdt", "16", [](const TCustomFFmpeg& t) { return t.Fvideo_discard == 16; }},
      {"qscale", "3.5", [](const TCustomFFmpeg& t) { return t.Fvideo_qscale == 3.5f; }},
      {"rc_override", "0,10,2", [](const TCustomFFmpeg& t) { return t.Fvideo_rc_override_string == "0,10,2"; }},
      {"vcodec", "mpeg4", [](const TCustomFFmpeg& t) { return t.Fvideo_codec_name == "mpeg4"; }},
      {"acodec", "copy", [](const TCustomFFmpeg& t) { return t.Faudio_stream_copy; }},
      {"scodec", "mov_text", [](const TCustomFFmpeg& t) { return t.Fsubtitle_codec_name == "mov_text"; }},
      {"me_threshold", "4", [](const TCustomFFmpeg& t) { return t.Fme_threshold == 4; }},
      {"sameq", "1", [](const TCustomFFmpeg& t) { return t.Fsame_quality; }},
      {"pass", "2", [](const TCustomFFmpeg& t) { return t.Fdo_pass == 2; }},
      {"passlogfile", "/tmp/log", [](const TCustomFFmpeg& t) { return t.Fpass_logfilename_prefix == "/tmp/log"; }},
      {"deinterlace", "1", [](const TCustomFFmpeg& t) { return t.Fdo_deinterlace; }},
      {"psnr", "1", [](const TCustomFFmpeg& t) { return t.Fdo_psnr; }},
      {"vstats_file", "/tmp/v.log", [](const TCustomFFmpeg& t) { return t.Fvstats_filename == "/tmp/v.log"; }},
      {"vfilters", "hflip", [](const TCustomFFmpeg& t) { return t.Fvfilters == "hflip"; }},
      {"top", "1", [](const TCustomFFmpeg& t) { return t.Ftop_field_first == 1; }},
      {"dc", "10", [](const TCustomFFmpeg& t) { return t.Fintra_dc_precision == 10; }},
      {"vtag", "DIVX", [](const TCustomFFmpeg& t) { return t.Fvideo_codec_tag == MKTAG('D', 'I', 'V', 'X'); }},
      {"vlang", "eng", [](const TCustomFFmpeg& t) { return t.Fvideo_language == "eng"; }},
      {"qphist", "1", [](const TCustomFFmpeg& t) { return t.Fqp_hist; }},
      {"force_fps", "1", [](const TCustomFFmpeg& t) { return t.Fforce_fps; }},
      {"aq", "4", [](const TCustomFFmpeg& t) { return t.Faudio_qscale == 4.0f; }},
      {"ar", "22050", [](const TCustomFFmpeg& t) { return t.Faudio_sample_rate == 22050; }},
      {"ac", "1", [](const TCustomFFmpeg& t) { return t.Faudio_channels == 1; }},
      {"atag", "mp4a", [](const TCustomFFmpeg& t) { return t.Faudio_codec_tag == MKTAG('m', 'p', '4', 'a'); }},
      {"vol", "-3", [](const TCustomFFmpeg& t) { return t.Faudio_volume == -3; }},
      {"alang", "ger", [](const TCustomFFmpeg& t) { return t.Faudio_language == "ger"; }},
      {"sample_fmt", "fltp", [](const TCustomFFmpeg& t) { return t.Faudio_sample_fmt == AV_SAMPLE_FMT_FLTP; }},
      {"slang", "fre", [](const TCustomFFmpeg& t) { return t.Fsubtitle_language == "fre"; }},
      {"stag", "tx3g", [](const TCustomFFmpeg& t) { return t.Fsubtitle_codec_tag == MKTAG('t', 'x', '3', 'g'); }},
      {"vc", "2", [](const TCustomFFmpeg& t) { return t.Fvideo_channel == 2; }},
      {"tvstd", "pal", [](const TCustomFFmpeg& t) { return t.Fvideo_standard == "pal"; }},
      {"isync", "1", [](const TCustomFFmpeg& t) { return t.Finput_sync; }},
      {"muxdelay", "-1", [](const TCustomFFmpeg& t) { return t.Fmux_max_delay == -1.0f; }},
      {"muxpreload", "0.2", [](const TCustomFFmpeg& t) { return t.Fmux_preload == 0.2f; }},
      {"vbsf", "h264_mp4toannexb", [](const TCustomFFmpeg& t) { return t.Fvideo_bitstream_filters.size() == 1; }},
      {"absf", "aac_adtstoasc=x", [](const TCustomFFmpeg& t) { return t.Faudio_bitstream_filters.size() == 1; }},
      {"sbsf", "null", [](const TCustomFFmpeg& t) { return t.Fsubtitle_bitstream_filters.size() == 1; }},
      {"re", "1", [](const TCustomFFmpeg& t) { return t.Frate_emu; }},
      {"loop_input", "1", [](const TCustomFFmpeg& t) { return t.Floop_input; }},
      {"hex", "1", [](const TCustomFFmpeg& t) { return t.Fdo_hex_dump; }},
      {"b", "900000", [](const TCustomFFmpeg& t) { return t.Options()->avcodec_opts(0)->bit_rate == 900000; }},
      {"g", "12", [](const TCustomFFmpeg& t) { return t.Options()->avcodec_opts(0)->gop_size == 12; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << "=" << c.Value);
    Task.ResetTask();
    Task.SetFrameSize("320x240");  // lets crops be checked
    Task.SetOption(c.Name, c.Value);
    EXPECT_TRUE(c.Took(Task));
  }
}

TEST_F(OptionDispatcher, CropAndMapsGoThroughTheirForms) {
  Task.SetFrameSize("320x240");
  Task.SetOption("croptop", "10");
  Task.SetOption("cropright", "20");
  EXPECT_EQ(Task.Fframe_height, 230);
  EXPECT_EQ(Task.Fframe_width, 300);
  Task.SetOption("map", "0:1");
  Task.SetOption("map", "0.1");
  Task.SetOption("map", "0.1:1.0");
  Task.SetOption("map", "0x1.010");  // C integers: hexadecimal and octal
  Task.SetOption("map_meta_data", "1:0");
  ASSERT_EQ(Task.Fstream_maps.size(), 4u);
  EXPECT_EQ(Task.Fstream_maps[0], (TStreamMapEntry{0, 1, 0, 1}));
  EXPECT_EQ(Task.Fstream_maps[1], Task.Fstream_maps[0]);
  EXPECT_EQ(Task.Fstream_maps[2], (TStreamMapEntry{0, 1, 1, 0}));
  EXPECT_EQ(Task.Fstream_maps[3], (TStreamMapEntry{1, 8, 1, 8}));
  ASSERT_EQ(Task.Fmeta_data_maps.size(), 1u);
  EXPECT_EQ(Task.Fmeta_data_maps[0], (TMetaDataMapEntry{1, 0}));
}

TEST_F(OptionDispatcher, UnknownNamesAreDroppedAndDoNothingOptionsOnlyLog) {
  TLogCapture log;
  Task.SetOption("no_such_option", "1");
  Task.SetOption("formats", "");
  Task.SetOption("timelimit", "10");
  EXPECT_EQ(Task.Options()->opt_name_count(), 0);
  EXPECT_TRUE(log.Contains("Do nothing: option - formats"));
  EXPECT_TRUE(log.Contains("Warning: -timelimit not implemented on Windows"));
}

TEST_F(OptionDispatcher, LogLevelOptionSetsTheLogger) {
  TLogCapture log;
  Task.SetOption("loglevel", "error");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llError);
}

TEST_F(OptionDispatcher, FailuresRaiseTheirTexts) {
  struct TCase {
    const char* Name;
    const char* Value;
    const char* Message;
  } cases[] = {
      {"threads", "2", "TODO: option - threads"},
      {"t", "soon", "Invalid duration specification for t: soon"},
      {"timestamp", "someday", "Invalid date specification for timestamp: someday"},
      {"itsscale", "20:1.5", "stream index over MAX_STREAMS(20)"},
      {"intra_matrix", "1,2,3", "Syntax error in matrix \"1,2,3\" at coeff 2"},
      {"newvideo", "", "At least one output file must be specified"},
      {"newaudio", "", "At least one output file must be specified"},
      {"newsubtitle", "", "At least one output file must be specified"},
      {"vbsf", " no_such_filter ", "Unknown bitstream filter no_such_filter"},
      {"vhook", "watermark.so -f logo.png", "Failed to add video hook function: watermark.so -f logo.png"},
      {"target", "pal-laserdisc", "Unknown target type"},
      {"fs", "big", "'big' is not a valid integer value"},
      {"aq", "loud", "'loud' is not a valid floating point value"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RaisedMessage([&] { Task.SetOption(c.Name, c.Value); }), c.Message) << c.Name;
}

TEST_F(OptionDispatcher, ShortMatrixKeepsTheValuesReadAndFullMatrixIsStored) {
  EXPECT_THROW(Task.SetOption("inter_matrix", "4,5,6"), FFmpegException);
  ASSERT_TRUE(Task.Finter_matrix.has_value());
  EXPECT_EQ((*Task.Finter_matrix)[2], 6);
  EXPECT_EQ((*Task.Finter_matrix)[3], 0);

  std::string full;
  for (int i = 0; i < 64; ++i) full += std::to_string(i + 8) + (i < 63 ? "," : "");
  Task.SetOption("intra_matrix", full);
  ASSERT_TRUE(Task.Fintra_matrix.has_value());
  EXPECT_EQ((*Task.Fintra_matrix)[0], 8);
  EXPECT_EQ((*Task.Fintra_matrix)[63], 71);
}

TEST_F(OptionDispatcher, TimestampScaleAppliesToTheNextInput) {
  Task.SetOption("itsscale", "3:1.5");
  EXPECT_DOUBLE_EQ(Task.Finput_files_ts_scale[0][3], 1.5);
}

TEST_F(OptionDispatcher, VideoHookArgumentsReachTheHookList) {
  std::vector<std::string> received;
  Task.OnAddVideoHook = [&](const std::vector<std::string>& arguments) {
    received = arguments;
    return true;
  };
  Task.SetOption("vhook", "drawtext.so|-t|Hello  World");
  EXPECT_TRUE(Task.Fusing_vhook);
  EXPECT_EQ(received, (std::vector<std::string>{"drawtext.so", "-t", "Hello  World"}));
}

TEST(OptionForms, HookArgumentsSplitAtBarsOrBlanks) {
  EXPECT_EQ(SplitHookArguments("  a.so   -x  1 "), (std::vector<std::string>{"a.so", "-x", "1"}));
  EXPECT_EQ(SplitHookArguments("a.so||b c|"), (std::vector<std::string>{"a.so", "b c"}));
  std::string many;
  for (int i = 0; i < 300; ++i) many += "x ";
  EXPECT_EQ(SplitHookArguments(many).size(), 255u);
}

TEST(OptionForms, RotateAnglesInDegreesBecomeRadiansTheRestOfTheChainStays) {
  const struct {
    const char* Chain;
    const char* Current;
  } cases[] = {
      {"rotate=45", "rotate=45*PI/180"},
      {"vflip,hflip,negate,rotate=-30,setpts=0.5*PTS", "vflip,hflip,negate,rotate=-30*PI/180,setpts=0.5*PTS"},
      {"rotate=90,scale=320:240", "rotate=90*PI/180,scale=320:240"},
      {"rotate=1.5", "rotate=1.5*PI/180"},
      // Already in today's words, or no plain angle: left alone.
      {"rotate=PI/6", "rotate=PI/6"},
      {"rotate=angle=0.5:fillcolor=white", "rotate=angle=0.5:fillcolor=white"},
      {"hflip", "hflip"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CurrentFilterChain(c.Chain), c.Current) << c.Chain;
}

TEST(OptionForms, RateControlOverride) {
  const auto entries = ParseRcOverride("0,99,2/100,199,-50");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].QScale, 2);
  EXPECT_FLOAT_EQ(entries[0].QualityFactor, 1.0f);
  EXPECT_EQ(entries[1].StartFrame, 100);
  EXPECT_EQ(entries[1].EndFrame, 199);
  EXPECT_EQ(entries[1].QScale, 0);
  EXPECT_FLOAT_EQ(entries[1].QualityFactor, 0.5f);
  EXPECT_EQ(RaisedMessage([] { ParseRcOverride("0/5"); }), "error parsing rc_override");
}

TEST_F(OptionDispatcher, GeneratedStatisticsFileNameLivesInTheProgramFolder) {
  Task.ProgramFolder = "/opt/vexmora/";
  Task.SetOption("vstats", "");
  ASSERT_EQ(Task.Fvstats_filename.size(), std::string("/opt/vexmora/vstats_hhnnss.log").size());
  EXPECT_EQ(Task.Fvstats_filename.rfind("/opt/vexmora/vstats_", 0), 0u);
  EXPECT_EQ(Task.Fvstats_filename.substr(Task.Fvstats_filename.size() - 4), ".log");
}

}  // namespace
}  // namespace vexmora::test
