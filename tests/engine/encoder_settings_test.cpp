// Settings that must reach the encoder or the muxer they are meant for, and
// the figures the encoder reports back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/engine/conversion_support.h"
#include "tests/fixtures/file_contents.h"
#include "medialib/av_owners.h"

namespace vexmora::test {
namespace {

using EncoderSettings = ConversionTest;

double KilobitsPerSecond(int64_t bytes, double seconds) { return static_cast<double>(bytes) * 8 / seconds / 1000; }

TEST_F(EncoderSettings, BitRateOptionsReachTheirOwnStream) {
  struct TCase {
    std::vector<std::pair<const char*, const char*>> Options;
    const char* Extension;
    double VideoMax;  // kbit/s; simple pictures need less than they may have
    double Audio;     // kbit/s, within 10 %
  } cases[] = {
      {{{"b", "800000"}}, "mp4", 880, 128},
      {{{"ab", "64000"}, {"b", "800000"}}, "mp4", 880, 64},
      {{{"b", "800000"}, {"ab", "64000"}}, "mp4", 880, 64},
      {{{"target", "pal-vcd"}}, "mpg", 1265, 224},
  };
  for (const TCase& c : cases) {
    std::ostringstream name;
    for (const auto& [option, value] : c.Options) name << option << "=" << value << " ";
    SCOPED_TRACE(name.str());
    const std::string output = Folder->File(std::string("rates.") + c.Extension);
    const TConversion run = Convert(Task, {Flv1Mp3}, output, [&](TCustomFFmpeg& t) {
      if (std::string(c.Extension) == "mp4") {
        t.SetVideoCodec("mpeg4");
        t.SetAudioCodec("aac");
      }
      for (const auto& [option, value] : c.Options) t.SetOption(option, value);
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    const TMediaSummary result = Summarize(output);
    ASSERT_GT(result.Duration, 1.5);
    const double video = KilobitsPerSecond(result.VideoBytes, result.Duration);
    const double audio = KilobitsPerSecond(result.AudioBytes, result.Duration);
    EXPECT_LT(video, c.VideoMax);
    EXPECT_GT(video, 100);
    EXPECT_NEAR(audio, c.Audio, c.Audio * 0.1);
  }
}

// The mux rate in the first pack header of an MPEG program stream, in bits a
// second; -1 when there is none. MPEG-1 packs carry it after a 5-byte clock,
// MPEG-2 packs (marked 01 in the clock's first bits) after a 6-byte one.
int64_t FirstMuxRate(const std::vector<unsigned char>& bytes) {
  for (size_t i = 0; i + 14 <= bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0xBA) continue;
    int64_t units = 0;
    if ((bytes[i + 4] & 0xC0) == 0x40) {
      units = (bytes[i + 10] << 14) | (bytes[i + 11] << 6) | (bytes[i + 12] >> 2);
    } else {
      units = ((bytes[i + 9] & 0x7F) << 15) | (bytes[i + 10] << 7) | (bytes[i + 11] >> 1);
    }
    return units * 50 * 8;
  }
  return -1;
}

bool HasLoopExtension(const std::vector<unsigned char>& bytes) {
  const std::string netscape = "NETSCAPE2.0";
  return std::search(bytes.begin(), bytes.end(), netscape.begin(), netscape.end()) != bytes.end();
}

double StartTime(const std::string& path) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return -1;
  const TFormatInputPtr owned(input);
  avformat_find_stream_info(input, nullptr);
  return input->start_time != AV_NOPTS_VALUE ? static_cast<double>(input->start_time) / AV_TIME_BASE : -1;
}

// The stream starts after the preload, and the encoder's delay of the first
// pictures (under 50 ms); the muxer's own default is 0.5 s.
void ExpectPreload(const std::string& path, double seconds) {
  const double start = StartTime(path);
  EXPECT_GE(start, seconds - 0.001);
  EXPECT_LT(start, seconds + 0.05);
}

TEST_F(EncoderSettings, MuxerOptionsReachTheMuxer) {
  // A video CD's stream is read at its fixed mux rate, after its preload.
  const std::string vcd = Folder->File("muxer.mpg");
  TConversion run = Convert(Task, {Flv1Mp3}, vcd, [](TCustomFFmpeg& t) { t.SetOption("target", "pal-vcd"); });
  ASSERT_FALSE(run.Fatal) << run.Message;
  EXPECT_EQ(FirstMuxRate(ReadFileBytes(vcd)), 1411200);
  ExpectPreload(vcd, 0.44);

  const std::string preloaded = Folder->File("preloaded.mpg");
  run = Convert(Task, {Flv1Mp3}, preloaded, [](TCustomFFmpeg& t) {
    t.SetOption("muxpreload", "0.8");
    t.SetOption("f", "vob");
    t.SetOption("muxrate", "10080000");
  });
  ASSERT_FALSE(run.Fatal) << run.Message;
  ExpectPreload(preloaded, 0.8);
  EXPECT_EQ(FirstMuxRate(ReadFileBytes(preloaded)), 10080000);

  // An animated GIF loops only when asked to.
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    const std::string gif = Folder->File("loop.gif");
    run = Convert(Task, {Flv1Mp3}, gif, [&](TCustomFFmpeg& t) {
      t.SetFrameSize("80x60");
      if (loop) t.SetOption("loop_output", "0");
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    EXPECT_EQ(HasLoopExtension(ReadFileBytes(gif)), loop);
  }
}

TEST_F(EncoderSettings, QualityAndPictureTypeComeFromTheEncoder) {
  const std::string stats = Folder->File("vstats.log");
  const TConversion run = Convert(Task, {Flv1Mp3}, Folder->File("quality.avi"), [&](TCustomFFmpeg& t) {
    t.SetVideoCodec("mpeg4");
    t.SetOption("b", "200000");
    t.SetOption("g", "10");
    t.SetOption("vstats_file", stats);
    t.ReportInterval = 0;
  });
  ASSERT_FALSE(run.Fatal) << run.Message;
  const std::vector<float>& qualities = run.ProgressQualities;
  ASSERT_FALSE(qualities.empty());
  // Under bit-rate control the encoder picks its quantiser, from 2 to 31.
  EXPECT_GE(*std::max_element(qualities.begin(), qualities.end()), 2.0f);
  EXPECT_LE(*std::max_element(qualities.begin(), qualities.end()), 31.0f);

  std::ifstream lines(stats);
  std::string line;
  int intra = 0, predicted = 0, withQuantiser = 0;
  while (std::getline(lines, line)) {
    intra += line.find("type= I") != std::string::npos ? 1 : 0;
    predicted += line.find("type= P") != std::string::npos ? 1 : 0;
    withQuantiser += line.find("q= 0.0 ") == std::string::npos ? 1 : 0;
  }
  EXPECT_NEAR(intra, 5, 1);  // one picture in ten, 50 pictures
  EXPECT_NEAR(predicted, 45, 1);
  EXPECT_EQ(withQuantiser, intra + predicted);
}

}  // namespace
}  // namespace vexmora::test
