#include <gtest/gtest.h>

#include "component/ext_options.h"
#include "component/task_runner.h"
#include "component/option_translation.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

TEST(ExtOptions, LinesNamesAndCategories) {
  const auto options = ParseExtOptions("  VCODEC=mpeg4<CRLF>b=800000\r\nvfilters=a=b\rnewaudio\n\n ");
  ASSERT_EQ(options.size(), 4u);
  EXPECT_EQ(options[0].Name, "vcodec");
  EXPECT_EQ(options[0].Value, "mpeg4");
  EXPECT_EQ(options[1].Name, "b");
  EXPECT_EQ(options[2].Value, "a=b");  // split at the first "="
  EXPECT_EQ(options[3].Name, "newaudio");
  EXPECT_EQ(options[3].Value, "");
  EXPECT_EQ(CategoryOf("vcodec"), ocCodec);
  EXPECT_EQ(CategoryOf("vpre"), ocPreset);
  EXPECT_EQ(CategoryOf("s"), ocSize);
  EXPECT_EQ(CategoryOf("vfilters"), ocFilter);
  EXPECT_EQ(CategoryOf("newsubtitle"), ocNewStream);
  EXPECT_EQ(CategoryOf("target"), ocGeneral);
  EXPECT_TRUE(ParseExtOptions("   ").empty());
}

class OptionTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Component.LoadAVLib(""));
    Component.Verbose = -1;
    Input = WriteFlvFixture(TFlvFixture::Flv1Mp3, Folder.Path());
    InitOutputOptions(Options);
  }

  // Builds one task with the record and returns it.
  TFFmpeg& Build() {
    Component.ClearTasks();
    EXPECT_EQ(Component.AddTask(Input, std::string()), 0) << Component.LastErrMsg();
    EXPECT_TRUE(Component.SetOutputFile(0, Folder.File("out.avi"), &Options)) << Component.LastErrMsg();
    return Component.GetTask(0);
  }

  static std::string VideoEncoder(TFFmpeg& task) {
    const TOutputStreamSetup& setup = *task.Foutput_files[0]->streams[0];
    return setup.forced != nullptr ? setup.forced->name : "";
  }

  TTempDir Folder;
  std::string Input;
  TFFmpegVCL Component;
  TOutputOptions Options;
};

TEST_F(OptionTranslation, ExtCodecAndOptionsUnlessTheRecordNamesACodec) {
  Options.ExtOptions = "vcodec=mpeg4<CRLF>b=800000";
  TFFmpeg& first = Build();
  EXPECT_EQ(VideoEncoder(first), "mpeg4");
  EXPECT_EQ(first.Options()->avcodec_opts(0)->bit_rate, 800000);

  Options.VideoCodec = "libx264";
  EXPECT_EQ(VideoEncoder(Build()), "libx264");

  Options.VideoCodec.clear();
  Options.ExtOptions = "VCODEC=wmv2";
  EXPECT_EQ(VideoEncoder(Build()), "wmv2");
}

TEST_F(OptionTranslation, RecordFieldsOverrideTheirExtCounterparts) {
  Options.ExtOptions = "async=1\ntarget=pal-dv";
  TFFmpeg& task = Build();
  EXPECT_EQ(task.Faudio_sync_method, 0);
  EXPECT_EQ(task.Fframe_pix_fmt, AV_PIX_FMT_YUV420P);  // the dv target went through
}

TEST_F(OptionTranslation, InfoBecomesContainerMetadata) {
  Options.Info.Year = 0;
  Options.Info.Track = 3;
  Options.Info.Title = std::string("x");
  TFFmpeg& task = Build();
  const AVDictionary* metadata = task.Foutput_files[0]->ctx->metadata;
  EXPECT_EQ(av_dict_get(metadata, "year", nullptr, 0), nullptr);
  ASSERT_NE(av_dict_get(metadata, "title", nullptr, 0), nullptr);
  EXPECT_STREQ(av_dict_get(metadata, "title", nullptr, 0)->value, "x");
  EXPECT_STREQ(av_dict_get(metadata, "track", nullptr, 0)->value, "3");
}

TEST_F(OptionTranslation, SetterErrorsFailTheOperationWithTheirText) {
  Options.VideoTag = "DIV";
  Component.ClearTasks();
  ASSERT_EQ(Component.AddTask(Input, std::string()), 0);
  EXPECT_FALSE(Component.SetOutputFile(0, Folder.File("bad.avi"), &Options));
  EXPECT_EQ(Component.LastErrMsg(), "video tag parameter must be 4 chars");
  EXPECT_FALSE(Component.SetOutputFile(0, Folder.File("x.avi"), "vpre=no-such-preset"));
  EXPECT_EQ(Component.LastErrMsg(), "Preset \"no-such-preset\" not found");
}

TEST(OutputTimeStamp, ZeroIsNowAndNegativeIsNone) {
  EXPECT_EQ(OutputTimeStamp(-1.0), -1);
  EXPECT_NEAR(static_cast<double>(OutputTimeStamp(0.0)), static_cast<double>(std::time(nullptr)), 2);
  tzset();
  EXPECT_EQ(OutputTimeStamp(25570.0 - static_cast<double>(timezone) / 86400.0), 86400);
}

}  // namespace
}  // namespace vexmora::test
