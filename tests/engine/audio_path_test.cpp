#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vexmora::test
