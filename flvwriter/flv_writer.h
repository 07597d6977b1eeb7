#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writer of small, deterministic Flash Video files: the tests' inputs and the
// sample of make_sample_flv. The files are made with the FFmpeg libraries
// (libavcodec encoders, the libavformat "flv" muxer); the same build always
// produces the same bytes.
namespace vexmora::flvwriter {

enum class TFlvVideoCodec {
  None,
  Flv1,  // Sorenson H.263, FFmpeg encoder "flv"
  H264,  // FFmpeg encoder "libx264"
};

enum class TFlvAudioCodec {
  None,
  Mp3,  // FFmpeg encoder "libmp3lame"
  Aac,  // FFmpeg encoder "aac"
};

// What the pictures show.
enum class TFlvPicture {
  ScrollingBars,  // vertical colour bars moving left by four pixels a frame
  Quadrants,      // still: four quarters of the colours in QuadrantColours
  Flashes,        // black, white while a flash lasts (see TFlvParams)
  Disc,           // still: a white disc on grey, round as the picture is shown
};

// The disc of a TFlvPicture::Disc picture: its diameter as a share of the
// picture's height, and the grey around it (luma), well above black.
inline constexpr double DiscDiameter = 0.8;
inline constexpr int DiscBackgroundLuma = 128;

// What the sound is.
enum class TFlvSound {
  Tones,  // a sine tone per channel (see TFlvParams::ToneStepHz)
  Beeps,  // silence, a 1 kHz beep on every channel while a flash lasts
};

struct TRgb {
  uint8_t R, G, B;
};

// The quarters of a TFlvPicture::Quadrants picture: top left, top right,
// bottom left, bottom right. Each colour differs from the others and from its
// own negative, so flips, turns and negation all show.
inline constexpr std::array<TRgb, 4> QuadrantColours{{{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {200, 200, 200}}};

// What WriteFlv puts into the file.
struct TFlvParams {
  TFlvVideoCodec VideoCodec = TFlvVideoCodec::Flv1;
  TFlvAudioCodec AudioCodec = TFlvAudioCodec::Mp3;
  int Width = 320;
  int Height = 240;
  int FrameRateNum = 25;
  int FrameRateDen = 1;
  // Frames from one key frame to the next.
  int GopSize = 25;
  double DurationSeconds = 2.0;
  int SampleRate = 44100;
  int Channels = 2;
  // Timestamp of the earliest packet: every packet is shifted by this, plus
  // the audio encoder's priming (which would otherwise start before zero).
  double StartOffsetSeconds = 0.0;
  // false: the onMetaData tag carries neither "duration" nor "filesize".
  bool WriteDurationInHeader = true;
  // Every whole second of sound raises the tones by this many hertz, so the
  // pitch tells which second of the input a stretch of sound comes from.
  double ToneStepHz = 0;
  // Grain on every picture (luma, up to this many steps either way, the same
  // on every run): hard to compress, so an encoder has room to meet any
  // bit rate.
  int NoiseLevel = 0;
  TFlvPicture Picture = TFlvPicture::ScrollingBars;
  // H.264 only: B-frames between reference frames (the decoder then holds
  // pictures back until it is drained).
  int BFrames = 0;
  TFlvSound Sound = TFlvSound::Tones;
  // Flashes and beeps start together every FlashPeriodSeconds, the first at
  // FirstFlashSeconds, and last FlashSeconds, on the time line both streams
  // share: a stream that starts later misses what came before its start.
  double FirstFlashSeconds = 0.8;
  double FlashPeriodSeconds = 1.0;
  double FlashSeconds = 0.2;
  // Where each stream starts on that time line; each lasts DurationSeconds.
  double VideoStartSeconds = 0;
  double AudioStartSeconds = 0;
  // H.264 only: the pixel shape written into the stream (a TFlvPicture::Disc
  // is drawn for it); 0 leaves it unset.
  int SampleAspectNum = 0;
  int SampleAspectDen = 1;
  // Descriptive tags of the file (onMetaData), such as "title" and "artist".
  std::vector<std::pair<std::string, std::string>> Metadata;
};

// Encodes synthetic content (colour bars or quadrants, sine tones) and writes it to
// `path`. Returns `path`. Throws std::invalid_argument for unusable parameters
// and std::runtime_error, naming the failed step, on any library failure.
std::string WriteFlv(const TFlvParams& params, const std::string& path);

}  // namespace vexmora::flvwriter
