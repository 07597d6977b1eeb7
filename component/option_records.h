#pragma once

// The plain records that cross between the application and the conversion
// component: what a task reads and writes, and what its events report.
// Texts are UTF-8. Picture fields point at bitmaps the record does not own.

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/bitmap.h"

namespace vexmora {

// "No time given"; the same value as the media library's AV_NOPTS_VALUE.
inline constexpr int64_t NoTimeValue = std::numeric_limits<int64_t>::min();

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles, one bit per TFontStyle.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle style : styles) Include(style);
  }

  constexpr bool Contains(TFontStyle style) const { return (FBits & Bit(style)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TFontStyles& Include(TFontStyle style) {
    FBits = static_cast<uint8_t>(FBits | Bit(style));
    return *this;
  }
  constexpr TFontStyles& Exclude(TFontStyle style) {
    FBits = static_cast<uint8_t>(FBits & ~Bit(style));
    return *this;
  }

  bool operator==(const TFontStyles&) const = default;

 private:
  static constexpr uint8_t Bit(TFontStyle style) { return static_cast<uint8_t>(1u << style); }

  uint8_t FBits = 0;
};

enum TOptionTargetType : int32_t { ttIgnore, ttVCD, ttSVCD, ttDVD };
enum TOptionNormType : int32_t { ntAuto, ntPAL, ntNTSC };
// Only ntPAL or ntNTSC: the norm to fall back on when ntAuto finds none.
using TOptionNormDefault = TOptionNormType;

// One input file of a task.
struct TInputOptions {
  std::string FileName;    // filled from the add operation's argument when empty
  std::string FileFormat;  // forced container format; empty = probe
  int64_t TimeStart = NoTimeValue;
  int32_t ProgramID = -1;  // negative = not given
  std::string ExtOptions;
  int32_t Tag = 0;         // caller's own, never read by the component
  void* Data = nullptr;    // caller's own, never read by the component

  bool operator==(const TInputOptions&) const = default;
};

// Metadata and time stamp written into the output.
struct TStreamInfo {
  double TimeStamp = -1.0;  // days since 1899-12-30; < 0 none, 0 = when the output is set up
  int32_t Year = -1;        // written when above zero
  int32_t Track = -1;       // written when above zero
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;

  bool operator==(const TStreamInfo&) const = default;
};

// The output file of a task.
struct TOutputOptions {
  // Overlay and bookkeeping group: carried along but only read by the frame
  // hooks and the application. InitOutputOptions leaves it alone.
  int32_t EnableCliped = 0;  // 32-bit flags: 0 off, anything else on
  std::string FinalFileName;
  int32_t WaterMarkEnabled = 0;
  std::string WaterMarkImageFileName;
  TBitmap* FBitmapWM = nullptr;
  int32_t AddImgEnabled = 0;
  std::string AddImageFileName;
  int32_t AddImageLeft = 0;
  int32_t AddImageTop = 0;
  int32_t AlphaBlendValue = 0;   // 0 invisible .. 255 full strength
  int32_t TransparentColor = 0;  // 0x00BBGGRR
  TBitmap* FBitmapImg = nullptr;
  int32_t AddTxetEnabled = 0;
  std::string AddTxet;
  int32_t AddTextLeft = 0;
  int32_t AddTextTop = 0;
  std::string AddTextFontDalogName;
  int32_t AddTextFontDalogSize = 0;   // points
  int32_t AddTextFontDalogColor = 0;  // 0x00BBGGRR
  TFontStyles AddTextFontDalogStyle;

  // Everything below is reset by InitOutputOptions. Numbers of -1 and empty
  // texts mean "not given": the engine keeps its own default.
  std::string FileName;  // filled from SetOutputFile's argument when empty
  std::string FileExt;
  std::string FileFormat;  // empty = guess from the file name
  int32_t PacketSize = -1;
  int32_t MuxRate = -1;
  float MuxDelay = -1.0f;
  float MuxPreload = -1.0f;
  std::string AudioCodec;
  std::string AudioPreset;
  bool DisableAudio = false;
  int32_t AudioVolume = -1;  // 256 = unchanged level
  int32_t AudioChannels = -1;
  int32_t AudioSampleRate = -1;
  int32_t AudioBitrate = -1;
  int32_t AudioBitRateTolerance = -1;
  std::string AudioLanguage;
  int32_t AudioSyncMethod = 0;  // always applied
  std::string AudioTag;
  std::string VideoCodec;
  std::string VideoPreset;
  bool DisableVideo = false;
  std::string FrameRate;
  std::string FrameSize;
  std::string FrameAspectRatio;
  int32_t CropTop = -1;  // crop and pad apply when zero or above
  int32_t CropBottom = -1;
  int32_t CropLeft = -1;
  int32_t CropRight = -1;
  int32_t PadTop = -1;
  int32_t PadBottom = -1;
  int32_t PadLeft = -1;
  int32_t PadRight = -1;
  int32_t PadColor = 0;  // 0x00BBGGRR, always applied
  int32_t GroupPictureSize = -1;
  int32_t VideoBitrate = -1;
  int32_t VideoMaxRate = -1;
  int32_t VideoMinRate = -1;
  int32_t VideoBitRateTolerance = -1;
  int32_t VideoBufSize = -1;
  int32_t VideoSyncMethod = -1;  // always applied; -1 = automatic
  std::string VideoTag;
  std::string VideoFilters;
  std::string VideoLanguage;
  std::string SubtitleCodec;
  std::string SubtitlePreset;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  bool CopyTimestamp = false;
  int64_t TimeStart = NoTimeValue;
  int64_t TimeLength = NoTimeValue;
  TStreamInfo Info;
  TOptionTargetType TargetType = ttIgnore;
  TOptionNormType NormType = ntAuto;
  TOptionNormDefault NormDefault = ntPAL;
  bool CustomHook = false;
  bool Join = false;
  bool UseMaxRecordingTime = false;
  std::string ExtOptions;
  int32_t Tag = 0;       // caller's own, never read by the component
  void* Data = nullptr;  // caller's own, never read by the component

  bool operator==(const TOutputOptions&) const = default;
};

// Event records: filled by the component, valid during the event only.

struct TProgressInfo {
  int32_t TaskIndex = 0;
  int32_t FileIndex = 0;  // -1 in the task's final report
  int32_t FrameNumber = 0;
  int32_t FPS = 0;
  float Quality = -1.0f;  // -1 = not known
  float BitRate = 0.0f;   // kbit/s
  int64_t CurrentSize = 0;
  int64_t CurrentDuration = 0;
  int64_t TotalDuration = -1;  // -1 = not known

  bool operator==(const TProgressInfo&) const = default;
};

struct TTerminateInfo {
  int32_t TaskIndex = 0;  // -1 = the whole run is over
  bool Finished = false;
  bool Exception = false;
  std::string ExceptionMsg;

  bool operator==(const TTerminateInfo&) const = default;
};

struct TPreviewInfo {
  int32_t TaskIndex = 0;
  TBitmap* Bitmap = nullptr;  // owned by the task
  int32_t FrameNumber = 0;    // 1 = first decoded frame
  int64_t PTS = NoTimeValue;

  bool operator==(const TPreviewInfo&) const = default;
};

struct THookInfo {
  int32_t TaskIndex = 0;
  TBitmap* Bitmap = nullptr;  // owned by the task; the handler may draw into it
  int32_t FrameNumber = 0;    // 1 = first decoded frame
  int64_t PTS = NoTimeValue;
  bool Update = true;     // out: write the bitmap back into the frame
  bool StopHook = false;  // out: no further hook calls for this task

  bool operator==(const THookInfo&) const = default;
};

using PInputOptions = TInputOptions*;
using POutputOptions = TOutputOptions*;
using PHookInfo = THookInfo*;
using PProgressInfo = TProgressInfo*;

// Sets every field to its initial value (the default-constructed one).
void InitInputOptions(TInputOptions& AOptions);

// Copies the overlay settings, from WaterMarkEnabled to
// AddTextFontDalogStyle, between records that carry them under these names:
// an output's options and a task.
template <typename TSource, typename TTarget>
void CopyOverlaySettings(const TSource& from, TTarget& to) {
  to.WaterMarkEnabled = from.WaterMarkEnabled;
  to.WaterMarkImageFileName = from.WaterMarkImageFileName;
  to.FBitmapWM = from.FBitmapWM;
  to.AddImgEnabled = from.AddImgEnabled;
  to.AddImageFileName = from.AddImageFileName;
  to.AddImageLeft = from.AddImageLeft;
  to.AddImageTop = from.AddImageTop;
  to.AlphaBlendValue = from.AlphaBlendValue;
  to.TransparentColor = from.TransparentColor;
  to.FBitmapImg = from.FBitmapImg;
  to.AddTxetEnabled = from.AddTxetEnabled;
  to.AddTxet = from.AddTxet;
  to.AddTextLeft = from.AddTextLeft;
  to.AddTextTop = from.AddTextTop;
  to.AddTextFontDalogName = from.AddTextFontDalogName;
  to.AddTextFontDalogSize = from.AddTextFontDalogSize;
  to.AddTextFontDalogColor = from.AddTextFontDalogColor;
  to.AddTextFontDalogStyle = from.AddTextFontDalogStyle;
}

// Resets FileName through Data, Info included; the overlay group from
// EnableCliped to AddTextFontDalogStyle is kept and no picture is freed.
void InitOutputOptions(TOutputOptions& AOptions);

}  // namespace vexmora
