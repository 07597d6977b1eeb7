#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "medialib/ffmpeg.h"

// What a listener would notice about the sound of a converted file: its
// pitch over time, where it starts, how long it is, and how evenly its
// packets are stamped.
namespace vexmora::test {

struct TSoundTrack {
  bool Found = false;
  AVCodecID Codec = AV_CODEC_ID_NONE;
  int SampleRate = 0;
  int Channels = 0;
  std::vector<float> FirstChannel;  // decoded samples of the first channel
  double FirstPacketTime = -1;      // seconds, as stored
  double FirstFrameTime = -1;       // seconds, of the first decoded sample
  double StoredDuration = 0;        // seconds covered by the stored packets
  std::vector<int64_t> PacketSteps;  // pts differences of consecutive packets, in samples
};

// Decodes the first audio stream of `fileName`.
TSoundTrack ReadSoundTrack(const std::string& fileName);

// The pitch of the first channel between `from` and `to` seconds of decoded
// sound, from its rising zero crossings; 0 when there is no such stretch.
double ToneFrequency(const TSoundTrack& track, double from, double to);

// When, after `after` seconds, the pitch first rises above `hertz`; -1 when
// it never does. Times count from the file's start (the first decoded
// sample's time plus the samples before).
double ToneRiseTime(const TSoundTrack& track, double after, double hertz);

// When the first audible sample plays, in seconds: encoders put a short
// silence in front of the sound that some containers cannot mark.
double SoundStart(const TSoundTrack& track);

// The seconds of decoded sound.
double SoundDuration(const TSoundTrack& track);

}  // namespace vexmora::test
