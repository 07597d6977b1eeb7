#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

#include "engine/conversion_task.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {

// What a converted file holds, read back with the libraries.
struct TMediaSummary {
  bool Opened = false;
  std::string Format;
  AVCodecID VideoCodec = AV_CODEC_ID_NONE;
  AVCodecID AudioCodec = AV_CODEC_ID_NONE;
  uint32_t VideoTag = 0;
  int Width = 0, Height = 0;
  int SampleRate = 0, Channels = 0;
  double Duration = -1;          // seconds
  double VideoStart = -1;        // first video packet, seconds
  double AudioStart = -1;        // first audio packet, seconds
  int VideoFrames = 0;           // decoded
  int64_t VideoBytes = 0, AudioBytes = 0;  // of the packets
  int OtherSizedPictures = 0;    // decoded pictures not of the stream's size
  int64_t AudioSamples = 0;      // decoded
  bool MonotonicVideo = true;    // packet dts never go back
  int16_t PeakSample = 0;        // largest absolute decoded 16-bit sample
};

TMediaSummary Summarize(const std::string& fileName);

// One decoded picture in YUV 4:2:0.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Y, U, V;  // tightly packed planes
  double MeanY(int fromRow, int toRow) const;
};

// The `index`th decoded video picture of a file (empty when there is none).
TPicture DecodePicture(const std::string& fileName, int index);
// Mean absolute luma difference of two pictures of the same size.
double LumaDifference(const TPicture& a, const TPicture& b);

struct TConversion {
  bool Started = false;
  bool Finished = false;
  bool Fatal = false;
  std::string Message;
  std::vector<int> ProgressFileIndexes;
  std::vector<float> ProgressQualities;
  int Terminations = 0;
};

// Resets `task`, adds the inputs, calls `configure` (settings for the
// output), adds the output and runs the task in the calling thread.
TConversion Convert(TCustomFFmpeg& task, const std::vector<std::string>& inputs,
                    const std::string& output, const std::function<void(TCustomFFmpeg&)>& configure,
                    bool join = false);

// A folder with the two main fixtures, shared by the tests of a suite.
class ConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static std::unique_ptr<TTempDir> Folder;
  static std::string Flv1Mp3;
  static std::string H264Aac;
  TCustomFFmpeg Task;
};

}  // namespace vexmora::test
