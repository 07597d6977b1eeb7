// The command line and profile names of vexmora-cli, in process.
#include <gtest/gtest.h>

#include "app/cli/cli_options.h"
#include "app/cli/profile_lookup.h"
#include "app/cli/progress_display.h"

namespace vexmora::test {
namespace {

TEST(CliOptions, ReadsEveryOptionInBothSpellings) {
  const TCliParseResult parsed = ParseCliArguments(
      {"--profile", "Flash Video/FLV - Flash Video", "--output=out dir", "--threads", "3", "--merge=outputs",
       "--recursive", "a.flv", "--", "--odd.flv"});
  ASSERT_EQ(parsed.Error, "");
  const TCliOptions& options = parsed.Options;
  EXPECT_EQ(options.Command, TCliCommand::Convert);
  EXPECT_EQ(options.Profile, "Flash Video/FLV - Flash Video");
  EXPECT_EQ(options.OutputFolder, "out dir");
  EXPECT_EQ(options.Threads, 3);
  EXPECT_EQ(options.Merge, TCliMerge::Outputs);
  EXPECT_TRUE(options.Recursive);
  EXPECT_EQ(options.Verbosity, TCliVerbosity::Normal);
  EXPECT_EQ(options.Inputs, (std::vector<std::string>{"a.flv", "--odd.flv"}));

  EXPECT_EQ(ParseCliArguments({"--list-profiles"}).Options.Command, TCliCommand::ListProfiles);
  EXPECT_EQ(ParseCliArguments({"--help"}).Options.Command, TCliCommand::Help);
  const TCliParseResult info = ParseCliArguments({"--info", "x.flv"});
  EXPECT_EQ(info.Options.Command, TCliCommand::Info);
  EXPECT_EQ(info.Options.Inputs, std::vector<std::string>{"x.flv"});
  EXPECT_EQ(ParseCliArguments({"--merge", "inputs", "a", "b"}).Options.Merge, TCliMerge::Inputs);
  EXPECT_EQ(ParseCliArguments({"--version"}).Options.Command, TCliCommand::Version);
  const std::pair<std::vector<std::string>, TCliVerbosity> verbosities[] = {
      {{"-v", "a"}, TCliVerbosity::Verbose},
      {{"--verbose", "a"}, TCliVerbosity::Verbose},
      {{"-q", "a"}, TCliVerbosity::Quiet},
      {{"--quiet", "a"}, TCliVerbosity::Quiet},
      {{"-v", "--quiet", "a"}, TCliVerbosity::Quiet},  // the last one given counts
  };
  for (const auto& [arguments, verbosity] : verbosities)
    EXPECT_EQ(ParseCliArguments(arguments).Options.Verbosity, verbosity) << arguments.front();
}

TEST(CliProgress, ALineShowsThePlaceTheSpeedOnceKnownAndTheFigures) {
  const std::pair<TProgressFigures, std::string> cases[] = {
      {{"2/5", "clip.flv", "45", 30, "00:03/00:01", "1.23MB"}, "[2/5] clip.flv  45%  30 fps  00:03/00:01  1.23MB"},
      {{"1/1", "clip.flv", "", 0, "00:00/00:00", "0.00MB"}, "[1/1] clip.flv  0%  00:00/00:00  0.00MB"},
      {{"", "All.avi", "---", 12, "00:09/00:00", "3.00MB"}, "All.avi  ---  12 fps  00:09/00:00  3.00MB"},
  };
  for (const auto& [figures, line] : cases) EXPECT_EQ(ProgressLine(figures), line);
}

TEST(CliOptions, TheHelpNamesEveryCommandAndAUsageErrorPointsToIt) {
  const std::string usage = UsageText();
  for (const char* synopsis : {"  vexmora-cli --list-profiles\n", "  vexmora-cli --info FILE\n",
                               "  vexmora-cli --version\n", "  vexmora-cli --help\n"})
    EXPECT_NE(usage.find(synopsis), std::string::npos) << synopsis;
  EXPECT_EQ(UsageErrorText("unknown option --bogus"),
            "vexmora-cli: unknown option --bogus\nTry 'vexmora-cli --help' for more information.\n");
}

TEST(CliOptions, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> wrong{
      {},           {"--threads", "0", "a"},  {"--threads", "21", "a"}, {"--threads=x", "a"},
      {"--merge", "both", "a"}, {"--profile"}, {"--output", "", "a"}, {"--bogus", "a"},
      {"--info"},   {"--info", "a", "b"}};
  for (const auto& arguments : wrong) {
    std::string joined;
    for (const auto& argument : arguments) joined += "[" + argument + "]";
    EXPECT_NE(ParseCliArguments(arguments).Error, "") << joined;
  }
}

TEST(ProfileLookup, FindsNamesAndSuggestsCloseOnes) {
  TProfileStore store;
  store.Load(VEXMORA_TEST_PROFILE_FILE);
  const std::vector<TProfileName> names = ProfileNames(store);
  ASSERT_EQ(names.size(), store.LoadedProfiles().size());

  const auto exact = FindProfile(names, "MP4 / MOV / MKV Video/MP4 - H.264 Video");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->Group, 1);
  EXPECT_EQ(exact->Profile, 0);
  const auto anyCase = FindProfile(names, "flash video/flv - flash video");
  ASSERT_TRUE(anyCase);
  EXPECT_EQ(anyCase->Name, "Flash Video/FLV - Flash Video");
  const auto byTitle = FindProfile(names, "AVI - Xvid Video");
  ASSERT_TRUE(byTitle);
  EXPECT_EQ(byTitle->Name, "AVI Video/AVI - Xvid Video");
  EXPECT_FALSE(FindProfile(names, "AVI Video/AVI - DivX Vdeo"));

  EXPECT_EQ(CloseProfileMatches(names, "AVI Video/AVI - DivX Vdeo").front(), "AVI Video/AVI - DivX Video");
  const auto flash = CloseProfileMatches(names, "flv - flash");
  ASSERT_FALSE(flash.empty());
  EXPECT_EQ(flash.front(), "Flash Video/FLV - Flash Video");
  EXPECT_TRUE(CloseProfileMatches(names, "no such thing at all, really").empty());
}

}  // namespace
}  // namespace vexmora::test
