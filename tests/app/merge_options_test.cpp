// The merged output's options and names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/merge_options.h"
#include "profiles/output_composition.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

TOutputOptions SingleFileOptions(const std::string& cell) {
  TOutFileSet entry;
  entry.FileName = "/in/x.flv";
  return ComposeOutputOptions(entry, cell, TClipState{}, {}).Options;
}

TEST(MergeOptions, BitRateAddsVideoAndAudio) {
  TProfileFields fields;
  EXPECT_EQ(GetBitRateMerge(CellOf(fields)), 928000);
  fields.AudioBitRate = "96.5";
  EXPECT_EQ(GetBitRateMerge(CellOf(fields)), 896500);
  EXPECT_EQ(GetBitRateMerge(CellOf(AudioOnlyFields("MP3", "mp3"))), 128000);
  fields.VideoBitRate = "0";
  fields.AudioBitRate = "0";
  EXPECT_EQ(GetBitRateMerge(CellOf(fields)), 0);
}

TEST(MergeOptions, DifferFromASingleFileWhereTheMergeNeedsIt) {
  // A plain MP4 profile: the container follows the name, nothing per file.
  const std::string mp4 = CellOf(TProfileFields{});
  const TMergeOutput merged = ComposeMergeOutput(mp4);
  const TOutputOptions single = SingleFileOptions(mp4);
  EXPECT_EQ(merged.Ext, ".mp4");
  EXPECT_EQ(single.FileFormat, "mp4");
  EXPECT_EQ(merged.Options.FileFormat, "");
  EXPECT_EQ(merged.Options.VideoCodec, single.VideoCodec);
  EXPECT_EQ(merged.Options.AudioCodec, single.AudioCodec);
  EXPECT_EQ(merged.Options.FrameSize, single.FrameSize);
  EXPECT_EQ(merged.Options.Info, TStreamInfo{});
  EXPECT_FALSE(merged.Options.DisableSubtitle);
  EXPECT_TRUE(single.DisableSubtitle);
  EXPECT_FALSE(merged.Options.CustomHook);
  EXPECT_EQ(merged.Options.AddTxet, "");
  EXPECT_FALSE(merged.Options.Join);

  TProfileFields psp;
  psp.Type = "psp";
  const TMergeOutput pspMerge = ComposeMergeOutput(CellOf(psp));
  EXPECT_EQ(pspMerge.Ext, "_psp.mp4");
  EXPECT_EQ(pspMerge.Options.FileFormat, "psp");

  // A single RM file loses its audio codec; the merged one keeps the encoder's.
  TProfileFields rm;
  rm.Type = "RM";
  rm.AudioEncoder = "mp3";
  EXPECT_EQ(SingleFileOptions(CellOf(rm)).AudioCodec, "");
  EXPECT_EQ(ComposeMergeOutput(CellOf(rm)).Options.AudioCodec, "libmp3lame");
  EXPECT_EQ(ComposeMergeOutput(CellOf(rm)).Options.VideoCodec, "rv10");

  TProfileFields vcd;
  vcd.Type = "vcd";
  const TMergeOutput vcdMerge = ComposeMergeOutput(CellOf(vcd));
  EXPECT_EQ(vcdMerge.Ext, "_vcd_auto.mpg");
  EXPECT_EQ(vcdMerge.Options.TargetType, ttVCD);
  EXPECT_EQ(vcdMerge.Options.NormType, ntAuto);
  EXPECT_EQ(vcdMerge.Options.NormDefault, ntPAL);
}

TEST(MergeOptions, NamesStartAtAllAndSkipExistingFiles) {
  TTempDir dir;
  EXPECT_EQ(FreeMergeFileName(dir.Path(), ".avi"), dir.File("All.avi"));
  std::ofstream(dir.File("All.avi")) << "x";
  EXPECT_EQ(FreeMergeFileName(dir.Path(), ".avi"), dir.File("All1.avi"));
  std::ofstream(dir.File("All1.avi")) << "x";
  EXPECT_EQ(FreeMergeFileName(dir.Path(), ".avi"), dir.File("All2.avi"));

  // The name shown in the merge row keeps its stem; a composed ending is replaced whole.
  EXPECT_EQ(MergeOutputPath("/o", "Mine.avi", ".mp4"), "/o/Mine.mp4");
  EXPECT_EQ(MergeOutputPath("/o", "All_vcd_auto.mpg", "_vcd_auto.mpg"), "/o/All_vcd_auto.mpg");
}

}  // namespace
}  // namespace vexmora::test
