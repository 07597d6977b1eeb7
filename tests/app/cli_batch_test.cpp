// vexmora-cli over whole batches: the profiles that keep the streams, the
// batch's progress line, resuming with --skip-existing and the JSON events.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "tests/app/cli_fixture.h"
#include "tests/app/cli_process.h"

namespace vexmora::test {
namespace {

using CliBatch = CliTest;

constexpr const char* KeepMp4 = "Keep original/MP4 - keep original video and sound";

std::string MakeH264Aac(const TTempDir& folder, const std::string& name) {
  TFlvParams params;
  params.VideoCodec = TFlvVideoCodec::H264;
  params.AudioCodec = TFlvAudioCodec::Aac;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 1;
  return WriteFlv(params, folder.File("in/" + name));
}

// The "event" of each JSON line, and the lines by event.
struct TEvents {
  std::vector<std::string> Order;
  std::multimap<std::string, std::string> Lines;
};

TEvents EventsOf(const std::string& out) {
  TEvents events;
  const std::regex line(R"re(^\{"event":"([a-z]+)"(,"[a-z_]+":("([^"\\]|\\.)*"|-?[0-9]+))*\}$)re");
  for (const std::string& text : Lines(out)) {
    std::smatch match;
    if (!std::regex_match(text, match, line)) {
      ADD_FAILURE() << "not a JSON event line: " << text;
      continue;
    }
    events.Order.push_back(match[1]);
    events.Lines.emplace(match[1], text);
  }
  return events;
}

TEST_F(CliBatch, KeepingTheStreamsRefusesVp6AndFlv1ForMp4AndNamesAProfile) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 1;
  const std::string vp6 = WriteVp6LabelledFlv(params, Folder.File("in/vp6.flv"));
  const std::string flv1 = MakeFlv("flv1.flv");
  const std::string h264 = MakeH264Aac(Folder, "h264.flv");
  const TCliResult result = RunCli({"--profile", KeepMp4, "--output", Folder.File("out"), vp6, flv1, h264});

  EXPECT_EQ(result.ExitCode, 1);
  const std::string mkv = "; choose \"MKV - keep original video and sound\" (Keep original), which keeps it\n";
  EXPECT_NE(result.Out.find(vp6 + ": refused: MP4 cannot hold its VP6 video unchanged" + mkv), std::string::npos)
      << result.Out;
  EXPECT_NE(result.Out.find(flv1 + ": refused: MP4 cannot hold its Sorenson Spark (FLV1) video unchanged" + mkv),
            std::string::npos)
      << result.Out;
  EXPECT_NE(result.Out.find(h264 + " -> " + Folder.File("out/h264.mp4")), std::string::npos) << result.Out;
  // The title alone names the profile the refusal offers.
  const TCliResult mkvRun =
      RunCli({"--profile", "MKV - keep original video and sound", "--output", Folder.File("out"), vp6, flv1});
  EXPECT_EQ(mkvRun.ExitCode, 0) << mkvRun.Out << mkvRun.Err;
}

TEST_F(CliBatch, TheProgressLineShowsTheWholeBatch) {
  const TCliResult result =
      RunCli({"--output", Folder.File("out"), "--threads", "1", MakeFlv("a.flv"), MakeFlv("b.flv"), MakeFlv("c.flv")});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const auto lines = Lines(result.Err);
  const std::regex batch(R"(^[0-3] of 3 files, [0-9]+ %(, [0-9][0-9]:[0-9][0-9] left)?$)");
  std::vector<std::string> batchLines;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(batchLines),
               [&](const std::string& line) { return std::regex_match(line, batch); });
  ASSERT_FALSE(batchLines.empty()) << result.Err;
  EXPECT_EQ(batchLines.back(), "3 of 3 files, 100 %, 00:00 left");
  EXPECT_NE(std::find_if(batchLines.begin(), batchLines.end(),
                         [](const std::string& line) { return line.rfind("1 of 3 files, ", 0) == 0; }),
            batchLines.end())
      << result.Err;
}

// A second run into the same folder converts only what the first did not:
// what is there is skipped, nothing is converted twice under a "_1" name.
TEST_F(CliBatch, SkipExistingGoesOnWhereTheBatchWas) {
  const std::string out = Folder.File("out");
  const std::string a = MakeFlv("a.flv");
  const std::string b = MakeFlv("b.flv");
  ASSERT_EQ(RunCli({"--output", out, a}).ExitCode, 0);
  const auto firstTime = fs::last_write_time(out + "/a.avi");

  const TCliResult resumed = RunCli({"--skip-existing", "--output", out, a, b});
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Out << resumed.Err;
  EXPECT_NE(resumed.Out.find(a + ": skipped: " + out + "/a.avi is there already\n"), std::string::npos) << resumed.Out;
  EXPECT_NE(resumed.Out.find(b + " -> " + out + "/b.avi"), std::string::npos) << resumed.Out;
  EXPECT_EQ(fs::last_write_time(out + "/a.avi"), firstTime);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.avi", "b.avi"}));

  const TCliResult merge = RunCli({"--skip-existing", "--merge", "inputs", "--output", out, a, b});
  EXPECT_EQ(merge.ExitCode, 2);
}

TEST_F(CliBatch, JsonGivesOneObjectALineForEveryEvent) {
  const std::string out = Folder.File("out");
  const std::string done = MakeFlv("done.flv");
  ASSERT_EQ(RunCli({"--output", out, done}).ExitCode, 0);
  const std::string text = Folder.File("in/notes \"1\".txt");
  std::ofstream(text) << "not a video";
  const std::string a = MakeFlv("a.flv", 2);
  const TCliResult result = RunCli({"--json", "--skip-existing", "--output", out, done, text, a});
  EXPECT_EQ(result.ExitCode, 1);  // the text file is refused
  EXPECT_EQ(result.Err.find("[1/1]"), std::string::npos) << result.Err;

  const TEvents events = EventsOf(result.Out);
  ASSERT_GE(events.Order.size(), 5u) << result.Out;
  EXPECT_EQ(events.Order.front(), "skipped");
  EXPECT_EQ(events.Order.back(), "summary");
  EXPECT_EQ(events.Lines.find("skipped")->second,
            "{\"event\":\"skipped\",\"input\":\"" + done + "\",\"output\":\"" + out +
                "/done.avi\",\"reason\":\"its output is there already\"}");
  // The probe's reason for a text file; the name's quotes are escaped.
  EXPECT_EQ(events.Lines.find("refused")->second.rfind(
                "{\"event\":\"refused\",\"input\":\"" + Folder.File("in/notes \\\"1\\\".txt") + "\",\"reason\":\"", 0),
            0u);
  EXPECT_EQ(events.Lines.find("started")->second,
            "{\"event\":\"started\",\"input\":\"" + a + "\",\"output\":\"" + out + "/a.avi\",\"file\":1,\"files\":1}");
  EXPECT_EQ(events.Lines.count("finished"), 1u);
  EXPECT_EQ(events.Lines.find("finished")->second,
            "{\"event\":\"finished\",\"input\":\"" + a + "\",\"output\":\"" + out + "/a.avi\"}");
  ASSERT_GE(events.Lines.count("progress"), 1u);
  const std::regex progress(R"(\{"event":"progress","input":"[^"]+","percent":[0-9]+,"seconds":[0-9]+,"fps":[0-9]+,)"
                            R"("files_ended":[01],"files":1,"batch_percent":[0-9]+,"batch_seconds_left":-?[0-9]+\})");
  for (auto [line, end] = events.Lines.equal_range("progress"); line != end; ++line)
    EXPECT_TRUE(std::regex_match(line->second, progress)) << line->second;
  EXPECT_EQ(events.Lines.find("summary")->second,
            "{\"event\":\"summary\",\"files\":3,\"converted\":1,\"failed\":0,\"stopped\":0,\"refused\":1,\"skipped\":1}");
  // Started comes before progress, progress before finished.
  const auto at = [&](const char* event) {
    return std::find(events.Order.begin(), events.Order.end(), event) - events.Order.begin();
  };
  EXPECT_LT(at("started"), at("progress"));
  EXPECT_LT(at("progress"), at("finished"));
}

}  // namespace
}  // namespace vexmora::test
