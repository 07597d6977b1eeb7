#pragma once

#include <cstdint>
#include <string>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"
#include "medialib/logger.h"
#include "probe/probe_types.h"

namespace vexmora {

// Opens a media file, or attaches to a container opened elsewhere, and
// answers questions about its format and streams.
//
// Failures are false or empty results with the reason in `LastErrMsg`; only
// missing media libraries raise (`AVProbeException`). Every message also goes
// to the logger. One thread at a time per probe.
class TCustomAVProbe {
 public:
  TCustomAVProbe();
  virtual ~TCustomAVProbe();
  TCustomAVProbe(const TCustomAVProbe&) = delete;
  TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

  // Opens `AFileName` (with the input format `AFormatName` when not empty)
  // and reads its stream information.
  bool LoadFile(const std::string& AFileName, const std::string& AFormatName = "");

  // Recomputes the size, counts and first indices from the container.
  virtual void RefreshStreamInfo();
  // Attaches to a container owned by someone else: it is never closed here,
  // and seeking or decoding in it is refused.
  virtual void SetFileHandle(AVFormatContext* AFileHandle);
  virtual void CloseFile();

  TFileStreamInfo GetFileStreamInfo();
  TAudioStreamInfo GetFirstAudioStreamInfo() { return GetAudioStreamInfo(-1); }
  TVideoStreamInfo GetFirstVideoStreamInfo() { return GetVideoStreamInfo(-1); }
  TSubtitleStreamInfo GetFirstSubtitleStreamInfo() { return GetSubtitleStreamInfo(-1); }
  // A negative index asks for the first stream of the kind.
  TAudioStreamInfo GetAudioStreamInfo(int AStreamIndex);
  TVideoStreamInfo GetVideoStreamInfo(int AStreamIndex);
  TSubtitleStreamInfo GetSubtitleStreamInfo(int AStreamIndex);

  bool IsAudioStream(int AStreamIndex);
  bool IsVideoStream(int AStreamIndex);
  bool IsSubtitleStream(int AStreamIndex);

  // The description of the file, lines joined with line feeds.
  std::string GetFileInfoText();
  std::string GetFileName() const;
  std::string GetFormatName() const;
  std::string GetFormatLongName() const;

  // The probe's library set (avcodec, avformat, avutil, swscale, the utility library).
  bool LoadAVLib(const std::string& APath);
  bool AVLibLoaded() const;
  void UnloadAVLib();

  // Logs `AText` at `ALogLevel` and keeps it as `LastErrMsg`.
  void ReportMessage(TLogLevel ALogLevel, const std::string& AText);

  AVFormatContext* FileHandle() const { return FFileHandle; }
  int64_t FileSize() const { return FFileSize; }
  const std::string& ForceFormat() const { return FForceFormat; }
  int32_t StreamCount() const { return FStreamCount; }
  int32_t ProgramCount() const { return FProgramCount; }
  int32_t AudioStreamCount() const { return FAudioStreamCount; }
  int32_t VideoStreamCount() const { return FVideoStreamCount; }
  int32_t SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int32_t FirstAudioStreamIndex() const { return FFirstAudioStreamIndex; }
  int32_t FirstVideoStreamIndex() const { return FFirstVideoStreamIndex; }
  int32_t FirstSubtitleStreamIndex() const { return FFirstSubtitleStreamIndex; }
  const std::string& LastErrMsg() const { return FLastErrMsg; }

 protected:
  void Report(TLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Raises when a library of the probe's set is not loaded.
  static void CheckLibraries();

  AVFormatContext* FFileHandle = nullptr;  // opened here or attached
  TInputFormatPtr FOwnedFile;              // set when opened here
  std::string FLastErrMsg;
  std::string FForceFormat;
  int64_t FFileSize = -1;
  int32_t FStreamCount = -1;
  int32_t FProgramCount = -1;
  int32_t FAudioStreamCount = -1;
  int32_t FVideoStreamCount = -1;
  int32_t FSubtitleStreamCount = -1;
  int32_t FFirstAudioStreamIndex = -1;
  int32_t FFirstVideoStreamIndex = -1;
  int32_t FFirstSubtitleStreamIndex = -1;

 private:
  int64_t ContainerFileSize() const;
  // The stream a request for one kind is about, or -1 after reporting why not.
  int ResolveStream(int AStreamIndex, AVMediaType kind);
  bool IsStreamOfKind(int AStreamIndex, AVMediaType kind);
};

}  // namespace vexmora
