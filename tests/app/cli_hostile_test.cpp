// vexmora-cli under conditions nobody chooses: program files that are
// damaged or cannot be read, hostile profile and language files, signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "probe/av_probe.h"
#include "profiles/profile_scrambler.h"
#include "tests/app/cli_fixture.h"
#include "tests/app/cli_process.h"
#include "tests/app/thread_limit.h"
#include "tests/fixtures/flv_header_duration.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

using CliHostile = CliTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CliHostile, ProgramFilesThatCannotBeReadGiveDefaultsAndSayWhich) {
  const std::string settings = Folder.File("program/Options.kjs");
  const std::string language = Folder.File("program/Languages/En.lang");
  fs::remove(language);
  fs::create_directory(language);
  fs::create_directory(settings);
  const TCliResult result = RunCli({"--list-profiles"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(Contains(result.Err, "vexmora-cli: " + settings + " cannot be read: it is a folder, not a file.\n"))
      << result.Err;
  EXPECT_TRUE(Contains(result.Err, "vexmora-cli: " + language + " cannot be read: it is a folder, not a file.\n"))
      << result.Err;
  EXPECT_TRUE(Contains(result.Out, "AVI Video/AVI - DivX Video\n"));
  EXPECT_TRUE(fs::is_directory(settings));

  // No permission to read: the same, and the file stays as it was.
  fs::remove(settings);
  WriteSettings("ThreadCount=2\n");
  chmod(settings.c_str(), 0);
  const TCliResult locked = TCliProcess({"--list-profiles"}, true).Finish();
  chmod(settings.c_str(), 0600);
  EXPECT_EQ(locked.ExitCode, 0) << locked.Err;
  EXPECT_TRUE(Contains(locked.Err, settings + " cannot be read: Permission denied.")) << locked.Err;
  EXPECT_EQ(ReadTextFile(settings), "[Options]\nThreadCount=2\n");
}

// Zero bytes a crash left in front of the settings: what follows them is
// still used, and the user hears of the damage.
TEST_F(CliHostile, SettingsBehindZeroBytesAreStillUsed) {
  const std::string output = Folder.File("settings out");
  WriteTextFile(Folder.File("program/Options.kjs"),
                std::string(4096, '\0') + "[Options]\nVideoOPP=" + output + "\nAutoCheckNewVer=0\n");
  const std::string input = MakeFlv("clip.flv");
  const TCliResult result = RunCli({input});
  EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  EXPECT_TRUE(Contains(result.Err, Folder.File("program/Options.kjs") + " is damaged: 1 line could not be read"))
      << result.Err;
  EXPECT_TRUE(Contains(result.Out, input + " -> " + output + "/clip.avi\n")) << result.Out;
}

// A language file names the default output folder; it cannot name one
// outside the program's documents folder.
TEST_F(CliHostile, ALanguageFileCannotSendOutputsOutsideTheDocumentsFolder) {
  const std::string home = Folder.File("home");
  const char* previousHome = std::getenv("HOME");
  const std::string savedHome = previousHome != nullptr ? previousHome : "";
  setenv("HOME", home.c_str(), 1);
  WriteTextFile(Folder.File("program/Languages/En.lang"), "[Main]\nOutPutDir=../../../../escaped\n");
  const std::string input = MakeFlv("clip.flv");
  const TCliResult result = RunCli({input});
  setenv("HOME", savedHome.c_str(), 1);

  EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  EXPECT_TRUE(Contains(result.Err, "Main/OutPutDir \"../../../../escaped\" must name a folder inside the documents "
                                   "folder; \"OutPut\" is used."))
      << result.Err;
  EXPECT_TRUE(fs::exists(home + "/Documents/Orlenta Converter/Vexmora/OutPut/clip.avi")) << result.Out;
  EXPECT_FALSE(fs::exists(Folder.File("escaped")));
}

// A profile of any group, not only the user's, writes one file in the output
// folder and nothing beside it.
TEST_F(CliHostile, AProfileThatWouldWriteOutsideTheOutputFolderIsLeftOut) {
  const TProfileFields tee = TeeIntoASecondFile();
  const TProfileFields newline = LineBreakInTheOutputType();
  std::ofstream(Folder.File("program/VXMRA.qzt"), std::ios::app)
      << "[Devices]\nii=1\n" << ProfileLine(tee) << ProfileLine(newline);

  const TCliResult list = RunCli({"--list-profiles"});
  EXPECT_EQ(list.ExitCode, 0);
  EXPECT_FALSE(Contains(list.Out, "Devices/")) << list.Out;
  EXPECT_TRUE(Contains(list.Err, "The profile \"Holiday\" of \"Devices\" was left out: the output type")) << list.Err;
  EXPECT_TRUE(Contains(list.Err, "The profile \"Newline\" of \"Devices\" was left out")) << list.Err;

  const fs::path before = fs::current_path();
  fs::current_path(Folder.File("in"));
  const TCliResult run = RunCli({"--profile", "Devices/Holiday", "--output", Folder.File("out"), MakeFlv("a.flv")});
  fs::current_path(before);
  EXPECT_EQ(run.ExitCode, 2) << run.Err;
  EXPECT_FALSE(fs::exists(Folder.File("in/holiday.mkv")));
  EXPECT_FALSE(fs::exists(Folder.File("out")) && !fs::is_empty(Folder.File("out")));
}

// The terminal the program runs in is closed: the run stops as for Ctrl-C,
// what was written keeps its final name, no temporary is left.
TEST_F(CliHostile, AHangUpStopsTheRunLikeAnInterrupt) {
  const std::string output = Folder.File("out");
  const std::string input = MakeFlv("long.flv", 60.0);
  TCliProcess process({"--output", output, input});
  ASSERT_TRUE(process.WaitForOutput("Converting 1 file(s)"));
  process.Signal(SIGHUP);
  const TCliResult result = process.Finish();

  EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
  EXPECT_TRUE(Contains(result.Out, input + ": stopped")) << result.Out;
  TAVProbe probe;
  EXPECT_TRUE(probe.LoadFile(output + "/long.avi"));
  EXPECT_TRUE(TemporariesIn(output).empty());
}

// A second interrupt ends the program at once: whatever the merge wrote
// goes with its temporary, and never takes the merged name.
TEST_F(CliHostile, TwoInterruptsDuringAMergeLeaveNoHalfMergedFile) {
  const std::string output = Folder.File("out");
  TCliProcess process({"--output", output, "--merge", "inputs", MakeFlv("a.flv", 30.0), MakeFlv("b.flv", 30.0)});
  ASSERT_TRUE(process.WaitForOutput("Merging 2 file(s)"));
  process.SignalTogether(SIGINT, SIGTERM);
  const TCliResult result = process.Finish();

  EXPECT_EQ(result.ExitCode, 130) << result.Out << result.Err;
  EXPECT_TRUE(fs::is_empty(output)) << fs::directory_iterator(output)->path();
}

// No thread beside the main one (a pids limit): every task ends with the
// reason, the program itself ends normally and leaves no temporary.
TEST_F(CliHostile, ATaskWhoseThreadCannotStartEndsWithTheReason) {
  const TThreadLimit limit;
  if (!limit.Available()) GTEST_SKIP() << "no process limit can be set here";
  const std::string output = Folder.File("out");
  const std::vector<std::string> inputs{MakeFlv("a.flv"), MakeFlv("b.flv"), MakeFlv("c.flv"), MakeFlv("d.flv")};
  std::vector<std::string> arguments{"--output", output, "--threads", "4"};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  // The leak check at the end needs a thread of its own.
  const std::string sanitizer = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (sanitizer + ":detect_leaks=0").c_str(), 1);
  const TCliResult result = TCliProcess(arguments, false, VEXMORA_CLI, [&limit] { limit.Enter(); }).Finish();
  setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);

  EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
  for (const std::string& input : inputs)
    EXPECT_TRUE(Contains(result.Out, input + ": failed: Cannot start a thread for the conversion: ")) << result.Out;
  EXPECT_TRUE(fs::is_empty(output));
}

// A FIFO waits for a writer when it is opened: nothing may open one, neither
// from a folder nor named directly, nor to show its information. A subfolder
// that cannot be read is named among the refusals.
TEST_F(CliHostile, FifosAndUnreadableSubfoldersAreRefusedAndHoldNothingUp) {
  const std::string folder = Folder.File("in");
  const std::string good = MakeFlv("good.flv");
  ASSERT_EQ(mkfifo((folder + "/pipe.flv").c_str(), 0600), 0);
  fs::create_directories(folder + "/locked/inner");
  WriteTextFile(folder + "/locked/inner/more.flv", "x");
  fs::permissions(folder + "/locked", fs::perms::none);
  const std::string output = Folder.File("out");
  const TCliResult result = TCliProcess({"--output", output, "--recursive", folder}, true).Finish();
  fs::permissions(folder + "/locked", fs::perms::owner_all);

  EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
  EXPECT_TRUE(Contains(result.Out, good + " -> " + output + "/good.avi\n")) << result.Out;
  EXPECT_TRUE(Contains(result.Out, folder + "/pipe.flv: refused: not a regular file\n")) << result.Out;
  EXPECT_TRUE(Contains(result.Out, folder + "/locked: refused: the folder cannot be read: Permission denied\n"))
      << result.Out;

  const TCliResult named = RunCli({"--output", output, folder + "/pipe.flv"});
  EXPECT_EQ(named.ExitCode, 1);
  EXPECT_TRUE(Contains(named.Out, folder + "/pipe.flv: refused: not a regular file"))
      << named.Out;
  const TCliResult info = RunCli({"--info", folder + "/pipe.flv"});
  EXPECT_EQ(info.ExitCode, 1);
  EXPECT_TRUE(Contains(info.Err, "not a regular file")) << info.Err;
}

TEST_F(CliHostile, InfoShowsADurationNoFileCanHaveAsUnknown) {
  const std::string input = MakeFlv("absurd.flv");
  SetHeaderDuration(input, 9.2e12);
  const TCliResult result = RunCli({"--info", input});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(Contains(result.Out, "\nDuration: unknown\n")) << result.Out;
}

// A profile asking for a billion frames a second never finished; it is now
// refused with the reason, and so is an input whose pictures are wider than
// any encoder takes.
TEST_F(CliHostile, RatesAndPictureSizesNoEncoderTakesAreRefusedWithTheReason) {
  TProfileFields fast;
  fast.Title = "Fast";
  fast.FrameRate = "1000000000";
  std::ofstream(Folder.File("program/VXMRA.qzt"), std::ios::app)
      << "[User defined]\nii=21\n" << ProfileLine(fast);
  const std::string input = MakeFlv("clip.flv");
  const TCliResult rate = RunCli({"--profile", "User defined/Fast", "--output", Folder.File("out"), input});
  EXPECT_EQ(rate.ExitCode, 1) << rate.Out << rate.Err;
  EXPECT_TRUE(Contains(rate.Out, input + ": refused: ")) << rate.Out;
  EXPECT_TRUE(Contains(rate.Out, "The frame rate 1000000000 cannot be encoded: the encoders and containers take at "
                                 "most 1000 frames a second"))
      << rate.Out;

  TFlvParams wide;
  wide.Width = 8200;
  wide.Height = 16;
  wide.AudioCodec = TFlvAudioCodec::None;
  wide.DurationSeconds = 0.04;
  const std::string wideInput = WriteFlv(wide, Folder.File("in/wide.flv"));
  const TCliResult size = RunCli({"--output", Folder.File("out"), wideInput});
  EXPECT_EQ(size.ExitCode, 1) << size.Out << size.Err;
  EXPECT_TRUE(Contains(size.Out, "The picture size 8200x16 cannot be encoded: the encoders take at most 8192x4320 "
                                 "pixels"))
      << size.Out;
  EXPECT_TRUE(fs::is_empty(Folder.File("out")));
}

}  // namespace
}  // namespace vexmora::test
