// vexmora-cli as a user runs it: output, files and exit codes, with a program
// folder and output folders of the test's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "medialib/loader.h"
#include "probe/av_probe.h"
#include "profiles/output_names.h"
#include "profiles/profile_store.h"
#include "tests/app/cli_process.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Folder.File("program/Languages"));
    fs::copy_file(VEXMORA_TEST_PROFILE_FILE, Folder.File("program/VXMRA.qzt"));
    fs::copy_file(VEXMORA_TEST_LANGUAGE_FILE, Folder.File("program/Languages/En.lang"));
    setenv("VEXMORA_PROGRAM_FOLDER", Folder.File("program").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Whatever the libraries cache or configure stays out of the user's home.
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      setenv(variable, Folder.File(std::string("home/") + variable).c_str(), 1);
    fs::create_directories(Folder.File("in"));
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(ProbeLibraries));
  }

  std::string MakeFlv(const std::string& name, double seconds = 1.0) {
    TFlvParams params;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = seconds;
    return WriteFlv(params, Folder.File("in/" + name));
  }

  void WriteSettings(const std::string& text) {
    std::ofstream(Folder.File("program/Options.kjs")) << "[Options]\n" << text;
  }

  std::vector<std::string> TemporariesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(TemporaryOutputPrefix, 0) == 0)
        names.push_back(entry.path().string());
    return names;
  }

  TTempDir Folder;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST_F(Cli, ListsOneGroupSlashTitleLinePerProfile) {
  const TCliResult result = RunCli({"--list-profiles"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  TProfileStore store;
  store.Load(VEXMORA_TEST_PROFILE_FILE);
  const auto lines = Lines(result.Out);
  ASSERT_EQ(lines.size(), store.LoadedProfiles().size());
  EXPECT_EQ(lines.front(), "AVI Video/AVI - DivX Video");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MP4 / MOV / MKV Video/MP4 - H.264 Video"), lines.end());
  EXPECT_EQ(lines.back(), "Audio/MP2 - MPEG Layer-2 Audio");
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
  EXPECT_NE(usage.Err.find("Usage:"), std::string::npos);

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
