#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "medialib/loader.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/av_test_owners.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

using TwoPass = ConversionTest;

// Video bit rate of a file in bits per second, from its packets.
double VideoBitRate(const std::string& fileName) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, fileName.c_str(), nullptr, nullptr) < 0) return 0;
  TInputPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return 0;
  const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return 0;
  const AVStream* stream = input->streams[video];
  int64_t bytes = 0;
  int64_t first = INT64_MAX, last = INT64_MIN;
  TPacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE) {
      bytes += packet->size;
      first = std::min(first, packet->pts);
      last = std::max(last, packet->pts + std::max<int64_t>(packet->duration, 0));
    }
    av_packet_unref(packet.get());
  }
  const double seconds = static_cast<double>(last - first) * av_q2d(stream->time_base);
  return seconds > 0 ? static_cast<double>(bytes) * 8 / seconds : 0;
}

std::string FirstLine(const std::string& fileName) {
  std::ifstream file(fileName);
  std::string line;
  std::getline(file, line);
  return line;
}

TEST_F(TwoPass, ParallelX264TasksKeepTheirStatisticsApart) {
  // Two different inputs and targets: statistics of the other task would
  // not fit.
  struct TJob {
    std::string Prefix;
    double Seconds;
    int BitRate;
    std::string Input;
  } jobs[] = {{Folder->File("first"), 4, 200000, {}}, {Folder->File("second"), 3, 300000, {}}};
  for (TJob& job : jobs) {
    TFlvParams params;
    params.DurationSeconds = job.Seconds;
    params.NoiseLevel = 20;  // room for the encoder to miss a target
    job.Input = WriteFlv(params, job.Prefix + ".flv");
  }
  const std::string strayFile = std::filesystem::current_path() / "x264_2pass.log";
  std::filesystem::remove(strayFile);

  for (const char* pass : {"1", "2"}) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    std::unique_ptr<TCustomFFmpeg> tasks[2];
    for (int i = 0; i < 2; ++i) {
      tasks[i] = std::make_unique<TCustomFFmpeg>();
      TCustomFFmpeg& task = *tasks[i];
      ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
      task.ResetTask();
      task.Fverbose = -1;
      ASSERT_TRUE(task.AddInputFile(jobs[i].Input));
      task.SetVideoCodec("libx264");
      task.SetOption("b", std::to_string(jobs[i].BitRate));
      task.SetOption("pass", pass);
      task.SetOption("passlogfile", jobs[i].Prefix);
      task.Faudio_disable = true;
      ASSERT_GT(task.AddOutputFile(jobs[i].Prefix + ".mp4"), 0) << task.LastErrMsg();
    }
    for (auto& task : tasks) ASSERT_TRUE(task->StartConvert(true));
    for (auto& task : tasks)
      while (!task->Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto& task : tasks) ASSERT_FALSE(task->FatalException()) << task->FatalMessage();
  }

  EXPECT_FALSE(std::filesystem::exists(strayFile));
  for (const TJob& job : jobs) {
    SCOPED_TRACE(job.Prefix);
    // The encoder's own statistics, under the task's log name.
    EXPECT_EQ(FirstLine(job.Prefix + "-0.log").rfind("#options:", 0), 0u);
    EXPECT_NEAR(VideoBitRate(job.Prefix + ".mp4"), job.BitRate, job.BitRate * 0.1);
  }
}

}  // namespace
}  // namespace vexmora::test
