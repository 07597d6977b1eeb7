// vexmora-cli as a user runs it: output, files and exit codes, with a program
// folder and output folders of the test's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "medialib/loader.h"
#include "probe/av_probe.h"
#include "profiles/output_names.h"
#include "profiles/profile_store.h"
#include "tests/app/cli_fixture.h"
#include "tests/app/cli_process.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/media_readback.h"
#include "tests/fixtures/merge_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

using Cli = CliTest;

TEST_F(Cli, ListsOneGroupSlashTitleLinePerProfile) {
  const TCliResult result = RunCli({"--list-profiles"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  TProfileStore store;
  store.Load(VEXMORA_TEST_PROFILE_FILE);
  const auto lines = Lines(result.Out);
  ASSERT_EQ(lines.size(), store.LoadedProfiles().size());
  EXPECT_EQ(lines.front(), "AVI Video/AVI - DivX Video");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MP4 / MOV / MKV Video/MP4 - H.264 Video"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Audio/MP2 - MPEG Layer-2 Audio"), lines.end());
  EXPECT_EQ(lines.back(), "Modern formats (constant quality)/MKV - AV1 and Opus (constant quality)");
}

// A program folder named by VEXMORA_PROGRAM_FOLDER that holds nothing yet
// receives the delivered profile and language files, as the configuration
// folder does.
TEST_F(Cli, AnEmptyProgramFolderReceivesTheDeliveredFiles) {
  fs::remove_all(Folder.File("program"));
  const TCliResult result = RunCli({"--list-profiles"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(Lines(result.Out).front(), "AVI Video/AVI - DivX Video");
  EXPECT_TRUE(fs::is_regular_file(Folder.File("program/VXMRA.qzt")));
  EXPECT_TRUE(fs::is_regular_file(Folder.File("program/Languages/En.lang")));
}

// A copy of the program with no delivered files beside it: it starts, says
// the profile file was not found, lists no profile and converts nothing.
TEST_F(Cli, WithoutAProfileFileItStartsAndSaysTheFileWasNotFound) {
  fs::remove_all(Folder.File("program"));
  fs::create_directories(Folder.File("bin"));
  const std::string program = Folder.File("bin/vexmora-cli");
  std::error_code error;
  fs::create_hard_link(VEXMORA_CLI, program, error);
  if (error) fs::copy_file(VEXMORA_CLI, program);
  const std::string notFound = "vexmora-cli: The profile file " + Folder.File("program/VXMRA.qzt") +
                               " was not found: there is no profile to convert with.\n";
  const TCliResult listed = TCliProcess({"--list-profiles"}, false, program).Finish();
  EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
  EXPECT_EQ(listed.Out, "");
  EXPECT_EQ(listed.Err, notFound);

  const TCliResult converted = TCliProcess({"--output", Folder.File("in"), MakeFlv("a.flv")}, false, program).Finish();
  EXPECT_EQ(converted.ExitCode, 1);
  EXPECT_EQ(converted.Err, notFound);
  EXPECT_FALSE(fs::exists(Folder.File("in/a.avi")));
}

TEST_F(Cli, InfoPrintsWhatTheProbeReads) {
  const TCliResult result = RunCli({"--info", MakeFlv("clip.flv")});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find("Format Name: flv\n"), std::string::npos) << result.Out;
  EXPECT_EQ(RunCli({"--info", Folder.File("in/none.flv")}).ExitCode, 1);
}

TEST_F(Cli, ConvertsWithTheSavedProfileIntoTheSettingsOutputFolder) {
  const std::string output = Folder.File("settings out");
  WriteSettings("VideoOPP=" + output + "\nprofile1=3\nprofile2=0\nThreadCount=2\n");
  const std::string input = MakeFlv("clip.flv");
  const TCliResult result = RunCli({input});

  ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("\"Flash Video/FLV - Flash Video\""), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find(input + " -> " + output + "/clip.flv\n"), std::string::npos) << result.Out;
  TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(output + "/clip.flv"));
  EXPECT_EQ(probe.GetFormatName(), "flv");
  EXPECT_TRUE(TemporariesIn(output).empty());
}

TEST_F(Cli, RefusedFilesAndUsageErrorsSetTheExitCode) {
  const std::string text = Folder.File("in/notes.txt");
  std::ofstream(text) << "not a video";
  const TCliResult refused = RunCli({"--output", Folder.File("out"), text});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Out.find(text + ": refused: "), std::string::npos) << refused.Out;

  const TCliResult usage = RunCli({"--threads", "0", text});
  EXPECT_EQ(usage.ExitCode, 2) << usage.Err;
  EXPECT_EQ(usage.Err, "vexmora-cli: --threads needs a number from 1 to 20\n"
                       "Try 'vexmora-cli --help' for more information.\n");

  const TCliResult unknown = RunCli({"--profile", "AVI Video/AVI - DivX Vdeo", text});
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_NE(unknown.Err.find("Close matches:\n  AVI Video/AVI - DivX Video\n"), std::string::npos) << unknown.Err;

  fs::create_directories(Folder.File("empty/sub"));
  const TCliResult empty = RunCli({"--output", Folder.File("out"), "--recursive", Folder.File("empty")});
  EXPECT_EQ(empty.ExitCode, 0) << empty.Err;
  EXPECT_EQ(empty.Out, "Nothing to convert.\n");
}

TEST_F(Cli, ANonFlashVideoFileIsRefusedWhileTheOthersConvert) {
  // A media file the probe opens, but no Flash Video: an output of another run.
  const std::string input = MakeFlv("clip.flv");
  ASSERT_EQ(RunCli({"--output", Folder.File("first"), input}).ExitCode, 0);
  const std::string avi = Folder.File("first/clip.avi");
  const TCliResult result = RunCli({"--output", Folder.File("out"), "--threads", "1", avi, input});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_NE(result.Out.find(avi + ": refused: is not Flash Video file. \n"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find(input + " -> " + Folder.File("out/clip.avi")), std::string::npos) << result.Out;
}

TEST_F(Cli, TwoRunsIntoOneFolderAtOnceKeepBothOutputsUnderTheirOwnNames) {
  const std::string input = MakeFlv("clip.flv");
  const std::string output = Folder.File("out");
  TCliProcess first({"--output", output, input});
  TCliProcess second({"--output", output, input});
  const TCliResult one = first.Finish();
  const TCliResult two = second.Finish();
  ASSERT_EQ(one.ExitCode, 0) << one.Out << one.Err;
  ASSERT_EQ(two.ExitCode, 0) << two.Out << two.Err;

  const std::string plain = input + " -> " + output + "/clip.avi\n";
  const std::string numbered = input + " -> " + output + "/clip_1.avi\n";
  EXPECT_TRUE((one.Out.find(plain) != std::string::npos && two.Out.find(numbered) != std::string::npos) ||
              (one.Out.find(numbered) != std::string::npos && two.Out.find(plain) != std::string::npos))
      << one.Out << "----\n" << two.Out;
  for (const char* name : {"clip.avi", "clip_1.avi"}) {
    TAVProbe probe;
    EXPECT_TRUE(probe.LoadFile(output + "/" + name)) << name;
    EXPECT_NEAR(static_cast<double>(probe.GetFileStreamInfo().Duration) / 1e6, 1.0, 0.2) << name;
  }
  EXPECT_TRUE(TemporariesIn(output).empty());
}

TEST_F(Cli, LocalNamesThatLookLikeAddressesAreOpenedAsFiles) {
  const std::string pipeLike = MakeFlv("pipe:x.flv");
  const std::string fileLike = MakeFlv("file:colon.flv");
  const fs::path before = fs::current_path();
  fs::current_path(Folder.File("in"));
  const TCliResult result = RunCli({"--output", Folder.File("out"), "pipe:x.flv", "file:colon.flv"});
  fs::current_path(before);

  ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("pipe:x.flv -> " + Folder.File("out/pipe:x.avi")), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("file:colon.flv -> " + Folder.File("out/file:colon.avi")), std::string::npos)
      << result.Out;
  TAVProbe probe;
  EXPECT_TRUE(probe.LoadFile(Folder.File("out/pipe:x.avi")));
}

TEST_F(Cli, FilesBeyondWhatAMergeJoinsAreNamedAsNotMerged) {
  std::vector<std::string> arguments{"--output", Folder.File("out"), "--merge", "inputs"};
  std::vector<std::string> inputs;
  for (int i = 0; i < 21; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "c%02d.flv", i);
    inputs.push_back(MakeFlv(name, i < 20 ? 0.2 : 3.0));  // the one left out is long
    arguments.push_back(inputs.back());
  }
  const TCliResult result = RunCli(arguments);
  EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
  EXPECT_NE(result.Err.find(inputs[20] + " will not be merged: a merge joins at most 20 files"), std::string::npos)
      << result.Err;
  EXPECT_NE(result.Out.find(inputs[20] + ": not merged: a merge joins at most 20 files"), std::string::npos)
      << result.Out;
  EXPECT_NE(result.Out.find(inputs[0] + " -> " + Folder.File("out/All.avi")), std::string::npos) << result.Out;
  TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(Folder.File("out/All.avi")));
  const double merged = static_cast<double>(probe.GetFileStreamInfo().Duration) / 1e6;
  EXPECT_GT(merged, 20 * 0.2);
  EXPECT_LT(merged, 20 * 0.2 + 2.0);  // without the long one
}

// A damaged input converts as far as it goes; the libraries' messages name
// the file, and its closing line says that the output may be incomplete.
TEST_F(Cli, ADamagedInputSaysSoOnItsClosingLineAtEveryVerbosity) {
  const std::string whole = MakeFlv("whole.flv", 2.0);
  const std::string input = Folder.File("in/damaged.flv");
  fs::copy_file(whole, input);
  fs::resize_file(input, fs::file_size(whole) / 2);
  const std::string output = Folder.File("out");
  const std::string closing = input + " -> " + output + "/damaged.avi (with ";

  const TCliResult normal = RunCli({"--output", output, input});
  EXPECT_EQ(normal.ExitCode, 0) << normal.Out << normal.Err;
  EXPECT_NE(normal.Out.find(closing), std::string::npos) << normal.Out;
  EXPECT_NE(normal.Out.find(" while converting)\n"), std::string::npos) << normal.Out;
  EXPECT_NE(normal.Err.find(input + ": warning: "), std::string::npos) << normal.Err;
  EXPECT_NE(normal.Err.find("[1/1] damaged.flv  "), std::string::npos) << normal.Err;

  const TCliResult quiet = RunCli({"-q", "--output", output, input});
  EXPECT_EQ(quiet.Err, "");
  EXPECT_NE(quiet.Out.find(input + " -> " + output + "/damaged_1.avi (with "), std::string::npos) << quiet.Out;
  EXPECT_EQ(Lines(quiet.Out).size(), 1u) << quiet.Out;

  const TCliResult verbose = RunCli({"--verbose", "--output", output, input});
  EXPECT_NE(verbose.Err.find(input + ": info: "), std::string::npos) << verbose.Err;
  EXPECT_NE(verbose.Out.find(input + " -> " + output + "/damaged_2.avi (with "), std::string::npos) << verbose.Out;

  const TCliResult sound = RunCli({"--output", output, MakeFlv("sound.flv")});
  EXPECT_NE(sound.Out.find(Folder.File("in/sound.flv") + " -> " + output + "/sound.avi\n"), std::string::npos)
      << sound.Out;
}

TEST_F(Cli, AnOutputFolderThatCannotBeWrittenIsReportedOnceWithTheReason) {
  const std::string output = Folder.File("read only");
  fs::create_directories(output);
  fs::permissions(output, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const TCliResult result =
      TCliProcess({"--output", output, MakeFlv("a.flv"), MakeFlv("b.flv")}, true).Finish();
  fs::permissions(output, fs::perms::owner_write, fs::perm_options::add);

  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Err, "vexmora-cli: " + output + ": Permission denied\n");
  EXPECT_EQ(result.Out, "");
  EXPECT_TRUE(fs::is_empty(output));
}

// The first Ctrl-C asks the run to stop; a second one ends the program at
// once, and no hidden temporary is left behind either way.
TEST_F(Cli, ASecondInterruptEndsAtOnceAndLeavesNoTemporary) {
  const std::string output = Folder.File("out");
  TCliProcess process({"--output", output, "--threads", "2", MakeFlv("long.flv", 30.0), MakeFlv("other.flv", 30.0)});
  ASSERT_TRUE(process.WaitForOutput("Converting 2 file(s)"));
  process.SignalTogether(SIGINT, SIGTERM);
  const TCliResult result = process.Finish();

  EXPECT_EQ(result.ExitCode, 130) << result.Out << result.Err;
  EXPECT_TRUE(TemporariesIn(output).empty());
}

// What every run prints: no stray library notices, a header that fits the
// list, progress with the file's place and speed, each line once.
TEST_F(Cli, ProgressAndHeadersReadCleanly) {
  const std::string output = Folder.File("out");
  const std::string one = MakeFlv("one.flv");
  const TCliResult single = RunCli({"--output", output, one});
  ASSERT_EQ(single.ExitCode, 0) << single.Err;
  EXPECT_EQ(single.Err.find("QStandardPaths"), std::string::npos) << single.Err;
  EXPECT_NE(single.Out.find("Converting 1 file(s) with \"AVI Video/AVI - DivX Video\" into " + output + "\n"),
            std::string::npos)
      << single.Out;
  EXPECT_NE(single.Err.find("[1/1] one.flv  100%  "), std::string::npos) << single.Err;
  const auto lines = Lines(single.Err);
  EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << single.Err;

  const TCliResult merged = RunCli({"--output", output, "--threads", "3", "--merge", "inputs", one, MakeFlv("two.flv")});
  ASSERT_EQ(merged.ExitCode, 0) << merged.Err;
  EXPECT_NE(merged.Err.find("All.avi  100%  "), std::string::npos) << merged.Err;
  EXPECT_EQ(merged.Err.find("[Above All]"), std::string::npos) << merged.Err;
  const auto mergeLines = Lines(merged.Err);
  EXPECT_EQ(std::adjacent_find(mergeLines.begin(), mergeLines.end()), mergeLines.end()) << merged.Err;

  const TCliResult two = RunCli({"--output", output, "--threads", "3", one, MakeFlv("three.flv")});
  EXPECT_NE(two.Out.find("into " + output + ", up to 2 at once\n"), std::string::npos) << two.Out;
}

// The merge the user tried: a 16:9 file with sound, a 4:3 file without and
// a file of sound alone, with the MP4 profile. The merged frame is the 4:3
// file's (the last with pictures); the 16:9 part is letterboxed, the
// sound-only part black, and sound and pictures last the three files together.
TEST_F(Cli, MergesKeepEveryPicturesShapeAndFillWhatAFileLacks) {
  TFlvParams standard = DiscParams(TDiscShape::Standard);
  standard.AudioCodec = TFlvAudioCodec::None;
  TFlvParams sound = DiscParams(TDiscShape::Standard);
  sound.VideoCodec = TFlvVideoCodec::None;
  const std::vector<std::string> inputs = {WriteFlv(DiscParams(TDiscShape::Wide), Folder.File("in/wide.flv")),
                                           WriteFlv(standard, Folder.File("in/standard.flv")),
                                           WriteFlv(sound, Folder.File("in/sound.flv"))};
  double total = 0;
  for (const std::string& input : inputs) {
    const TStreamEnds own = ReadStreamEnds(input);
    total += std::max(own.Video, own.Audio);
  }
  for (const char* kind : {"inputs", "outputs"}) {
    SCOPED_TRACE(kind);
    const std::string output = Folder.File(std::string("out_") + kind);
    std::vector<std::string> arguments = {"--profile", "MP4 / MOV / MKV Video/MP4 - H.264 Video", "--output", output,
                                          "--merge", kind};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const TCliResult result = RunCli(arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    const std::string merged = output + "/All.mp4";
    EXPECT_NE(result.Out.find("merged -> " + merged), std::string::npos) << result.Out;

    const TVideoShape shape = ReadVideoShape(merged);
    EXPECT_EQ(shape.Width, 320);
    EXPECT_EQ(shape.Height, 240);
    const std::vector<TDiscLayout> parts = ReadDiscLayouts(merged, {0.5, 1.5, 2.5});
    EXPECT_EQ(FittedDiscProblem(parts[0], 16.0 / 9.0), "");
    EXPECT_EQ(FittedDiscProblem(parts[1], 4.0 / 3.0), "");
    EXPECT_TRUE(parts[2].Blank());
    const TStreamEnds ends = ReadStreamEnds(merged);
    EXPECT_NEAR(ends.Video, total, 0.06);
    EXPECT_NEAR(ends.Audio, total, 0.06);
  }
}

TEST_F(Cli, TheSampleMakerTakesHelpForHelp) {
  const fs::path before = fs::current_path();
  fs::current_path(Folder.File("in"));
  const TCliResult help = TCliProcess({"--help"}, false, VEXMORA_SAMPLE_MAKER).Finish();
  const TCliResult option = TCliProcess({"-x"}, false, VEXMORA_SAMPLE_MAKER).Finish();
  fs::current_path(before);
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Out.rfind("usage: make_sample_flv FILE", 0), 0u) << help.Out;
  EXPECT_EQ(option.ExitCode, 2);
  EXPECT_FALSE(fs::exists(Folder.File("in/--help")));
  EXPECT_FALSE(fs::exists(Folder.File("in/-x")));
}

TEST_F(Cli, InterruptStopsTheRunAndKeepsWhatWasWritten) {
  const std::string input = MakeFlv("long.flv", 30.0);
  const std::string output = Folder.File("out");
  TCliProcess process({"--output", output, input});
  ASSERT_TRUE(process.WaitForOutput("Converting 1 file(s)"));
  process.Signal(SIGINT);
  const TCliResult result = process.Finish();

  EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
  EXPECT_NE(result.Out.find(input + ": stopped"), std::string::npos) << result.Out;
  TAVProbe probe;
  EXPECT_TRUE(probe.LoadFile(output + "/long.avi"));
  EXPECT_TRUE(TemporariesIn(output).empty());
}

}  // namespace
}  // namespace vexmora::test
