#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"
#include "medialib/rgb_convert.h"

namespace vexmora {

// Raised by the probe on misuse only: missing media libraries, or seeking and
// decoding in a container that belongs to someone else.
class AVProbeException : public std::runtime_error {
 public:
  explicit AVProbeException(const std::string& message) : std::runtime_error(message) {}
};

// The whole file. Integer and time fields are -1 when unknown or when the
// request failed.
struct TFileStreamInfo {
  int64_t StartTime = -1;  // µs
  int64_t Duration = -1;   // µs
  int32_t BitRate = -1;    // bit/s
  int64_t TimeStamp = -1;  // seconds since 1970-01-01 UTC; 0 none
  int32_t Year = -1;
  int32_t Track = -1;
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
};

// The defaults are the values of a failed request.
struct TAudioStreamInfo {
  std::string Language;
  std::string CodecName;
  int64_t StartTime = -1;        // stream time-base units
  int64_t StartTimeScaled = -1;  // µs
  int64_t Duration = -1;         // stream time-base units
  int64_t DurationScaled = -1;   // µs
  int32_t BitRate = -1;
  int32_t Channels = -1;
  int32_t SampleRate = -1;
  AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;
};

struct TVideoStreamInfo {
  std::string Language;
  std::string CodecName;
  int64_t StartTime = -1;
  int64_t StartTimeScaled = -1;
  int64_t Duration = -1;
  int64_t DurationScaled = -1;
  int32_t BitRate = -1;
  int32_t Height = -1;
  int32_t Width = -1;
  float AspectRatio = -1.0f;  // display aspect; 0 when the sample aspect is not known
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
  AVRational FrameRate{-1, -1};  // the stream's real frame rate
};

struct TSubtitleStreamInfo {
  std::string Language;
  std::string CodecName;
};

// Numbered like the media library's picture types; other values are ptUnknown.
enum TPictureType { ptUnknown, ptI, ptP, ptB, ptS, ptSI, ptSP, ptBI };

// The frame the probe decoded last, copied out of the decoder.
struct TFrameInfo {
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
  int32_t Width = -1;
  int32_t Height = -1;
  bool IsKeyFrame = false;
  TPictureType PictureType = ptUnknown;
  int64_t PTS = AV_NOPTS_VALUE;  // µs from the stream start
  int64_t OriginalDTS = AV_NOPTS_VALUE;  // the packet's, stream units
  int64_t OriginalPTS = AV_NOPTS_VALUE;
  int32_t StreamIndex = -1;
  int64_t Position = -1;  // reader byte position when decoding of the frame began
  bool Ready = false;
  TPicturePlanes Picture;  // planes over Buffer
  TAVMemoryPtr<uint8_t> Buffer;
  int32_t Size = 0;  // bytes allocated in Buffer
};

enum TSeekFlag { sfBackward, sfByte, sfAny, sfFrame };

// A set of seek flags. As a mask it is the media library's own seek flags
// (backward 1, byte 2, any 4, frame 8).
class TSeekFlags {
 public:
  constexpr TSeekFlags() = default;
  constexpr TSeekFlags(std::initializer_list<TSeekFlag> flags) {
    for (TSeekFlag flag : flags) FMask |= Bit(flag);
  }
  constexpr bool Contains(TSeekFlag flag) const { return (FMask & Bit(flag)) != 0; }
  constexpr TSeekFlags With(TSeekFlag flag) const { return FromMask(FMask | Bit(flag)); }
  constexpr TSeekFlags Without(TSeekFlag flag) const { return FromMask(FMask & ~Bit(flag)); }
  constexpr int Mask() const { return FMask; }

 private:
  static constexpr int Bit(TSeekFlag flag) { return 1 << static_cast<int>(flag); }
  static constexpr TSeekFlags FromMask(int mask) {
    TSeekFlags flags;
    flags.FMask = mask;
    return flags;
  }
  int FMask = 0;
};

static_assert(TSeekFlags{sfBackward}.Mask() == AVSEEK_FLAG_BACKWARD);
static_assert(TSeekFlags{sfByte}.Mask() == AVSEEK_FLAG_BYTE);
static_assert(TSeekFlags{sfAny}.Mask() == AVSEEK_FLAG_ANY);
static_assert(TSeekFlags{sfFrame}.Mask() == AVSEEK_FLAG_FRAME);

}  // namespace vexmora
