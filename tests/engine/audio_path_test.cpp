#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "medialib/loader.h"
#include "tests/engine/conversion_support.h"
#include "tests/engine/sound_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/offset_fixtures.h"

namespace vexmora::test {
namespace {

using AudioPath = ConversionTest;

// 440 Hz on the first channel, as the fixture writer makes it.
constexpr double BaseTone = 440.0;

TEST_F(AudioPath, FormatChangeInTheMiddleKeepsPitchAndLength) {
  struct TCase {
    const char* Name;
    int SampleRate, Channels;  // of the second half
  } cases[] = {
      {"stereo to mono", 44100, 1},
      {"44100 Hz to 22050 Hz", 22050, 2},
      {"both", 22050, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlvParams first;
    TFlvParams second;
    second.SampleRate = c.SampleRate;
    second.Channels = c.Channels;
    const std::string input = WriteSplicedFlv({first, second}, 0, Folder->File("changing.flv"));
    for (const char* output : {"changing_out.flv", "changing_out.wav"}) {
      SCOPED_TRACE(output);
      const TConversion run = Convert(Task, {input}, Folder->File(output), nullptr);
      ASSERT_TRUE(run.Started) << run.Message;
      ASSERT_FALSE(run.Fatal) << run.Message;
      const TSoundTrack sound = ReadSoundTrack(Folder->File(output));
      EXPECT_EQ(sound.SampleRate, 44100);
      EXPECT_EQ(sound.Channels, 2);
      EXPECT_NEAR(SoundDuration(sound), 4.0, 0.15);
      EXPECT_NEAR(ToneFrequency(sound, 0.5, 1.5), BaseTone, 5);
      EXPECT_NEAR(ToneFrequency(sound, 2.5, 3.5), BaseTone, 5);
    }
  }
}

// The number of the picture of `file`, from `first` to `last`, closest to
// `picture`.
int MatchingPicture(const std::string& file, const TPicture& picture, int first, int last) {
  int best = -1;
  double bestDifference = 1e9;
  for (int index = first; index <= last; ++index) {
    const double difference = LumaDifference(DecodePicture(file, index), picture);
    if (difference < bestDifference) {
      bestDifference = difference;
      best = index;
    }
  }
  return best;
}

// A clip as the per-file settings make it: the start goes with the input (a
// seek to the key frame before it), the length with the output.
TConversion ConvertClip(TCustomFFmpeg& task, const std::string& input, const std::string& output,
                        int64_t start, int64_t length, const std::function<void(TCustomFFmpeg&)>& configure) {
  TConversion result;
  EXPECT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  task.ResetTask();
  task.Fverbose = -1;
  task.SetStartTime(start);
  if (!task.AddInputFile(input)) {
    result.Message = task.LastErrMsg();
    return result;
  }
  task.SetRecordingTime(length);
  if (configure) configure(task);
  if (task.AddOutputFile(output) < 0) {
    result.Message = task.LastErrMsg();
    return result;
  }
  result.Started = true;
  task.StartConvert(false);
  result.Fatal = task.FatalException();
  result.Message = task.FatalMessage();
  return result;
}

TEST_F(AudioPath, ClipStartsWithTheSoundOfItsFirstSecond) {
  // The pitch rises by 100 Hz every second; key frames every 3 s, so the
  // input is read from 3 s on for a clip at 4 s.
  TFlvParams params;
  params.DurationSeconds = 8;
  params.GopSize = 75;
  params.ToneStepHz = 100;
  const std::string input = WriteFlv(params, Folder->File("steps.flv"));
  const double fifthSecondTone = BaseTone + 4 * params.ToneStepHz;
  const TPicture atFiveSeconds = DecodePicture(input, 125);

  struct TCase {
    const char* Extension;
    std::function<void(TCustomFFmpeg&)> Configure;
  } cases[] = {
      {"flv", nullptr},
      {"avi", [](TCustomFFmpeg& t) { t.SetVideoCodec("mpeg4"); t.SetAudioCodec("libmp3lame"); }},
      {"mp4", [](TCustomFFmpeg& t) { t.SetVideoCodec("libx264"); t.SetAudioCodec("aac"); }},
      {"mp3", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    const std::string output = Folder->File(std::string("clip_4s_3s.") + c.Extension);
    const TConversion run = ConvertClip(Task, input, output, 4000000, 3000000, c.Configure);
    ASSERT_TRUE(run.Started) << run.Message;
    ASSERT_FALSE(run.Fatal) << run.Message;
    const TMediaSummary summary = Summarize(output);
    EXPECT_NEAR(summary.Duration, 3.0, 0.1);
    const TSoundTrack sound = ReadSoundTrack(output);
    EXPECT_NEAR(SoundDuration(sound), 3.0, 0.1);
    EXPECT_NEAR(sound.StoredDuration, 3.0, 0.1);  // nothing hidden before the clip
    // AVI plays its sound from the file's start: silence fills the front up
    // to where the clip's sound belongs, beside its first picture.
    EXPECT_NEAR(ToneFrequency(sound, 0.1, 0.9), fifthSecondTone, 5);
    EXPECT_NEAR(ToneFrequency(sound, 1.1, 1.9), fifthSecondTone + params.ToneStepHz, 5);
    if (summary.VideoCodec != AV_CODEC_ID_NONE) {
      EXPECT_NEAR(summary.VideoFrames, 75, 2);
      // The input's 5th second begins in sound and picture at the same time:
      // within a frame, plus the sound encoder's lead-in that AVI cannot mark.
      const double soundAt = ToneRiseTime(sound, 0.5, fifthSecondTone + params.ToneStepHz / 2);
      const double pictureAt = summary.VideoStart + MatchingPicture(output, atFiveSeconds, 10, 40) / 25.0;
      EXPECT_NEAR(pictureAt, soundAt, 0.04 + 0.025);
    }
  }
}

TEST_F(AudioPath, PacketsFollowEachOtherSampleExactly) {
  // The input's MP3 frames carry times rounded to the millisecond.
  struct TCase {
    const char* Encoder;
    int FrameSize;
  } cases[] = {{"aac", 1024}, {"libmp3lame", 1152}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Encoder);
    const std::string output = Folder->File(std::string("steps_") + c.Encoder + ".mp4");
    const TConversion run = Convert(Task, {Flv1Mp3}, output, [&](TCustomFFmpeg& t) {
      t.SetVideoCodec("libx264");
      t.SetAudioCodec(c.Encoder);
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    const TSoundTrack sound = ReadSoundTrack(output);
    ASSERT_GT(sound.PacketSteps.size(), 50u);
    std::vector<int64_t> odd;
    for (size_t i = 0; i + 1 < sound.PacketSteps.size(); ++i)  // the last packet may be short
      if (sound.PacketSteps[i] != c.FrameSize) odd.push_back(sound.PacketSteps[i]);
    EXPECT_TRUE(odd.empty()) << odd.size() << " packets do not follow after " << c.FrameSize
                             << " samples, e.g. " << odd.front();
    EXPECT_NEAR(SoundDuration(sound), 2.0, 0.1);
  }
}

TEST_F(AudioPath, HolesInTheSoundAreFilledWithSilenceWithinLimits) {
  TFlvParams part;
  const std::string shortHole = WriteSplicedFlv({part, part}, 0.5, Folder->File("hole.flv"));
  const std::string output = Folder->File("hole.wav");
  const TConversion run = Convert(Task, {shortHole}, output, [](TCustomFFmpeg& t) { t.SetAudioSyncMethod(1); });
  ASSERT_FALSE(run.Fatal) << run.Message;
  const TSoundTrack sound = ReadSoundTrack(output);
  EXPECT_NEAR(SoundDuration(sound), 4.5, 0.1);
  EXPECT_NEAR(ToneFrequency(sound, 1.0, 1.9), BaseTone, 5);
  EXPECT_EQ(ToneFrequency(sound, 2.1, 2.4), 0);  // silence
  EXPECT_NEAR(ToneFrequency(sound, 3.0, 4.0), BaseTone, 5);

  // Times that jump by more than a day cannot be bridged with silence.
  const std::string longHole = WriteSplicedFlv({part, part}, 100000, Folder->File("long_hole.flv"));
  const TConversion failed =
      Convert(Task, {longHole}, Folder->File("long_hole.wav"), [](TCustomFFmpeg& t) { t.SetAudioSyncMethod(1); });
  EXPECT_TRUE(failed.Fatal);
  EXPECT_EQ(failed.Message, "Buffer sizes too large in do_audio_out");
}

TEST_F(AudioPath, VolumeChangesEverySampleFormatTheDecodersGive) {
  struct TCase {
    const char* Encoding;   // of the input, written from the MP3 fixture
    const char* Extension;  // of the input
    const char* Decoded;    // the decoder's sample format
  } cases[] = {
      {"", "flv", "fltp"},  // the fixture itself
      {"pcm_u8", "wav", "u8"},
      {"pcm_s16le", "wav", "s16"},
      {"pcm_s16le_planar", "nut", "s16p"},
      {"pcm_s32le", "wav", "s32"},
      {"pcm_s32le_planar", "nut", "s32p"},
      {"pcm_s64le", "wav", "s64"},
      {"pcm_f32le", "wav", "flt"},
      {"pcm_f64le", "wav", "dbl"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Decoded);
    std::string input = Flv1Mp3;
    if (*c.Encoding != 0) {
      input = Folder->File(std::string("volume_input.") + c.Extension);
      ASSERT_FALSE(Convert(Task, {Flv1Mp3}, input, [&](TCustomFFmpeg& t) { t.SetAudioCodec(c.Encoding); }).Fatal);
    }
    const std::string plain = Folder->File("volume_plain.wav");
    const std::string louder = Folder->File("volume_louder.wav");
    const std::string clipped = Folder->File("volume_clipped.wav");
    ASSERT_FALSE(Convert(Task, {input}, plain, nullptr).Fatal);
    ASSERT_FALSE(Convert(Task, {input}, louder, [](TCustomFFmpeg& t) { t.SetAudioVolume(512); }).Fatal);
    ASSERT_FALSE(Convert(Task, {input}, clipped, [](TCustomFFmpeg& t) { t.SetAudioVolume(8192); }).Fatal);
    const int16_t plainPeak = Summarize(plain).PeakSample;
    ASSERT_GT(plainPeak, 1000);
    EXPECT_NEAR(Summarize(louder).PeakSample, 2 * plainPeak, 2 * plainPeak / 100 + 4);
    EXPECT_GT(Summarize(clipped).PeakSample, 32000);
  }
}

}  // namespace
}  // namespace vexmora::test
