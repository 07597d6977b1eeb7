// The Keep original profiles through the core, as the window and the command
// line use it: which files they take, and that what they write holds the
// input's packets unchanged, plays, seeks and stays in sync.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "medialib/ffmpeg.h"
#include "profiles/profile_options.h"
#include "tests/app/app_test_support.h"
#include "tests/fixtures/av_test_owners.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

using enum TListCell;

struct TPacketRecord {
  double Time;     // seconds, presentation time
  bool Key;
  std::string Data;  // the packet's bytes
};

struct TStreamPackets {
  std::vector<TPacketRecord> Video;
  std::vector<TPacketRecord> Audio;
};

TStreamPackets ReadPackets(const std::string& file) {
  TStreamPackets packets;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << file;
    return packets;
  }
  TInputPtr input(opened);
  avformat_find_stream_info(input.get(), nullptr);
  TPacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    const AVStream* stream = input->streams[packet->stream_index];
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    TPacketRecord record{static_cast<double>(pts) * av_q2d(stream->time_base), (packet->flags & AV_PKT_FLAG_KEY) != 0,
                         std::string(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size))};
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) packets.Video.push_back(std::move(record));
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) packets.Audio.push_back(std::move(record));
    av_packet_unref(packet.get());
  }
  return packets;
}

// Decodes every packet after seeking to `seconds`; the number of pictures
// and the time of the first, or -1 when nothing decoded.
struct TDecoded {
  int Pictures = 0;
  int Errors = 0;
  double FirstPicture = -1;
};

TDecoded DecodeVideoFrom(const std::string& file, double seconds) {
  TDecoded decoded;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0) return decoded;
  TInputPtr input(opened);
  avformat_find_stream_info(input.get(), nullptr);
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return decoded;
  const AVStream* stream = input->streams[index];
  TCodecContextPtr decoder(avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id)));
  avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  if (avcodec_open2(decoder.get(), nullptr, nullptr) < 0) return decoded;
  if (seconds > 0)
    av_seek_frame(input.get(), index, static_cast<int64_t>(seconds / av_q2d(stream->time_base)), AVSEEK_FLAG_BACKWARD);
  TPacketPtr packet(av_packet_alloc());
  TFramePtr frame(av_frame_alloc());
  auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      if (decoded.Pictures++ == 0) decoded.FirstPicture = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base);
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index) {
      if (avcodec_send_packet(decoder.get(), packet.get()) < 0) ++decoded.Errors;
      receive();
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return decoded;
}

class KeepOriginal : public CoreTest {
 protected:
  std::pair<int32_t, int32_t> ProfileTitled(const std::string& title) const {
    for (int32_t group = 0; group < Table.ColumnCount(); ++group)
      for (int32_t profile = 0; !Table.Cell(group, profile).empty(); ++profile)
        if (SplitProfileCell(Table.Cell(group, profile)).Key == title) return {group, profile};
    ADD_FAILURE() << "no profile " << title;
    return {0, 0};
  }

  void Select(const std::string& title) {
    const auto [group, profile] = ProfileTitled(title);
    Core->SetProfileSelection(group, profile);
  }

  std::string MakeH264Aac(const std::string& name, double seconds) {
    TFlvParams params;
    params.VideoCodec = TFlvVideoCodec::H264;
    params.AudioCodec = TFlvAudioCodec::Aac;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = seconds;
    params.BFrames = 2;
    return WriteFlv(params, Folder.File("in/" + name));
  }
};

constexpr const char* KeepMp4 = "MP4 - keep original video and sound";

TEST_F(KeepOriginal, Vp6AndFlv1InputsAreRefusedForMp4WithAProfileThatTakesThem) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 1;
  const std::string vp6 = WriteVp6LabelledFlv(params, Folder.File("in/vp6.flv"));
  const std::string flv1 = MakeFlv("flv1.flv");
  const std::string h264 = MakeH264Aac("h264.flv", 1);
  Select(KeepMp4);

  const TAddResult vp6Added = Core->AddFilesToList(vp6);
  const TAddResult flv1Added = Core->AddFilesToList(flv1);
  EXPECT_TRUE(Core->AddFilesToList(h264).Added);
  const std::string mkv = "; choose \"MKV - keep original video and sound\" (Keep original), which keeps it";
  EXPECT_FALSE(vp6Added.Added);
  EXPECT_EQ(vp6Added.Reason, "MP4 cannot hold its VP6 video unchanged" + mkv);
  EXPECT_FALSE(flv1Added.Added);
  EXPECT_EQ(flv1Added.Reason, "MP4 cannot hold its Sorenson Spark (FLV1) video unchanged" + mkv);
  // The add window lists them as it lists files that are no Flash Video.
  EXPECT_EQ(Core->AddErrors(), (std::vector<std::string>{vp6 + ": " + vp6Added.Reason, flv1 + ": " + flv1Added.Reason}));
  EXPECT_TRUE(Observer->Errors.empty());
  ASSERT_EQ(Core->FileRowCount(), 1);

  // Choosing the profile for a listed FLV1 file is refused the same way;
  // the row keeps its profile and output name.
  Core->SetProfileSelection(0, 0);
  ASSERT_TRUE(Core->AddFilesToList(flv1).Added);
  const std::string before = Core->Row(1)[OutputName];
  const auto [group, profile] = ProfileTitled(KeepMp4);
  const std::vector<TEditResult> changed = Core->ChangeProfile({1}, group, profile);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_FALSE(changed[0].Done);
  EXPECT_EQ(changed[0].Reason, flv1Added.Reason);
  ASSERT_EQ(Observer->Errors.size(), 1u);
  EXPECT_EQ(Observer->Errors[0], "flv1.flv: " + flv1Added.Reason);
  EXPECT_EQ(Core->Row(1)[OutputName], before);
  EXPECT_EQ(Core->Entry(1).cbxProfile1ItemIndex, 0);
}

// Every packet reaches the MP4 file with its bytes unchanged and its time
// moved by the same amount for both streams (the sound stays in sync); the
// file plays through and seeks.
TEST_F(KeepOriginal, Mp4HoldsEveryPacketUnchangedPlaysSeeksAndKeepsSync) {
  const std::string input = MakeH264Aac("clip.flv", 6);
  Select(KeepMp4);
  AddAll({input});
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  const std::string output = OutputFile("clip.mp4");
  ASSERT_TRUE(Observer->Ended.at(0).Finished);

  const TStreamPackets in = ReadPackets(input);
  const TStreamPackets out = ReadPackets(output);
  ASSERT_EQ(out.Video.size(), in.Video.size());
  ASSERT_EQ(out.Audio.size(), in.Audio.size());
  ASSERT_FALSE(in.Video.empty());
  ASSERT_FALSE(in.Audio.empty());
  const double videoShift = out.Video[0].Time - in.Video[0].Time;
  const double audioShift = out.Audio[0].Time - in.Audio[0].Time;
  for (std::size_t i = 0; i < in.Video.size(); ++i) {
    EXPECT_EQ(out.Video[i].Data, in.Video[i].Data) << "video packet " << i;
    EXPECT_EQ(out.Video[i].Key, in.Video[i].Key) << "video packet " << i;
    EXPECT_NEAR(out.Video[i].Time - in.Video[i].Time, videoShift, 0.002) << "video packet " << i;
  }
  for (std::size_t i = 0; i < in.Audio.size(); ++i) {
    EXPECT_EQ(out.Audio[i].Data, in.Audio[i].Data) << "audio packet " << i;
    EXPECT_NEAR(out.Audio[i].Time - in.Audio[i].Time, audioShift, 0.002) << "audio packet " << i;
  }
  EXPECT_NEAR(videoShift, audioShift, 0.015);

  const TDecoded whole = DecodeVideoFrom(output, 0);
  EXPECT_EQ(whole.Errors, 0);
  EXPECT_EQ(whole.Pictures, static_cast<int>(in.Video.size()));
  const TDecoded seeked = DecodeVideoFrom(output, 3.5);
  EXPECT_EQ(seeked.Errors, 0);
  EXPECT_LE(seeked.FirstPicture, 3.5 + videoShift);
  EXPECT_GE(seeked.FirstPicture, 2.0 + videoShift);  // the key frame before, one second apart
}

// A clip cannot start between key frames without decoding: it starts at the
// key frame at or before its mark, with the sound beside it.
TEST_F(KeepOriginal, AClipStartsAtTheKeyFrameAtOrBeforeItsMark) {
  const std::string input = MakeH264Aac("clip.flv", 4);
  Select("MKV - keep original video and sound");
  const TStreamPackets in = ReadPackets(input);
  ASSERT_TRUE(Core->AddFilesToList(input).Added);
  TOutFileSet edited = Core->Entry(0);
  edited.chkCutClipChecked = true;
  edited.trcPreviewSelStart = 1500000;
  edited.trcPreviewSelEnd = 3000000;
  ASSERT_TRUE(Core->ApplyEntry(0, edited).Done);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  const TStreamPackets out = ReadPackets(OutputFile("clip.mkv"));
  ASSERT_FALSE(out.Video.empty());
  ASSERT_FALSE(out.Audio.empty());

  // The input's last key frame at or before 1.5 s (one a second).
  std::size_t key = 0;
  for (std::size_t i = 0; i < in.Video.size(); ++i)
    if (in.Video[i].Key && in.Video[i].Time <= 1.5 + 0.001) key = i;
  ASSERT_NEAR(in.Video[key].Time, 1.0, 0.1);
  EXPECT_TRUE(out.Video[0].Key);
  EXPECT_EQ(out.Video[0].Data, in.Video[key].Data);
  // The sound starts with the pictures, not at the mark.
  EXPECT_NEAR(out.Audio[0].Time, out.Video[0].Time, 0.1);
  const double length = out.Video.back().Time - out.Video.front().Time;
  EXPECT_GT(length, 1.5);
  EXPECT_LT(length, 2.2);
}

TEST(BatchFigures, CountFilesByLengthAndForeseeTheRestAtThePaceSoFar) {
  const struct {
    const char* Name;
    std::vector<TBatchRow> Rows;
    double Elapsed;
    TBatchFigures Expected;
    const char* Text;
  } cases[] = {
      {"nothing done yet", {{60, 0, false}, {60, 0, false}}, 0, {2, 0, 0, -1}, "0 of 2 files, 0 %"},
      {"a quarter after a minute", {{60, 0.5, false}, {60, 0, false}}, 60, {2, 0, 25, 180}, "0 of 2 files, 25 %, 03:00 left"},
      {"a long file weighs more", {{30, 0, true}, {90, 0, false}}, 30, {2, 1, 25, 90}, "1 of 2 files, 25 %, 01:30 left"},
      {"unknown length counts as the average", {{40, 0, true}, {0, 0, false}}, 20, {2, 1, 50, 20}, "1 of 2 files, 50 %, 00:20 left"},
      {"no length known at all", {{0, 0, true}, {0, 0, false}, {0, 0, false}, {0, 0, false}}, 10, {4, 1, 25, 30},
       "1 of 4 files, 25 %, 00:30 left"},
      {"100 % only when every file ended", {{100, 1.0, false}}, 50, {1, 0, 99, 0}, "0 of 1 file, 99 %, 00:00 left"},
      {"all ended", {{100, 0, true}, {5, 0, true}}, 50, {2, 2, 100, 0}, "2 of 2 files, 100 %, 00:00 left"},
      {"an hour or more", {{3600, 0.25, false}, {3600, 0, false}}, 1800, {2, 0, 12, 12600},
       "0 of 2 files, 12 %, 3:30:00 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBatchFigures figures = BatchFigures(c.Rows, c.Elapsed);
    EXPECT_EQ(figures.Files, c.Expected.Files);
    EXPECT_EQ(figures.FilesEnded, c.Expected.FilesEnded);
    EXPECT_EQ(figures.Percent, c.Expected.Percent);
    EXPECT_EQ(figures.RemainingSeconds, c.Expected.RemainingSeconds);
    EXPECT_EQ(BatchProgressText(figures), c.Text);
  }
  std::vector<TBatchRow> forty(40, {60, 0, false});
  for (int i = 0; i < 3; ++i) forty[static_cast<std::size_t>(i)].Ended = true;
  forty[3].Done = 0.5;
  forty[4].Done = 0.3;
  EXPECT_EQ(BatchProgressText(BatchFigures(forty, 228)), "3 of 40 files, 9 %, 36:12 left");
}

// While a run goes the core counts its rows: waiting, running, ended.
TEST_F(KeepOriginal, TheCoreCountsTheRunsFilesAsTheyEnd) {
  AddAll({MakeFlv("a.flv", 1), MakeFlv("b.flv", 1), MakeFlv("c.flv", 1)});
  Core->SetThreadCount(1);
  std::vector<std::string> seen;
  struct TEndWatcher : TRecordingObserver {
    using TRecordingObserver::TRecordingObserver;
    std::function<void()> OnRowEnded;
    void RowEnded(int) override { OnRowEnded(); }
  } watcher(*Core);
  watcher.OnRowEnded = [&] { seen.push_back(BatchProgressText(Core->BatchProgress()).substr(0, 14)); };
  Core->SetObserver(&watcher);
  EXPECT_EQ(BatchProgressText(Core->BatchProgress()).substr(0, 14), "3 of 3 files, ");  // no run: all ended
  ASSERT_TRUE(Core->Start());
  EXPECT_EQ(Core->BatchProgress().FilesEnded, 0);
  while (watcher.CyclesOver == 0) Loop.ProcessOnce(std::chrono::milliseconds(50));
  EXPECT_EQ(seen, (std::vector<std::string>{"1 of 3 files, ", "2 of 3 files, ", "3 of 3 files, "}));
}

}  // namespace
}  // namespace vexmora::test
