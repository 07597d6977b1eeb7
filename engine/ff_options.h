#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"

namespace vexmora {

// What a recorded library option is copied onto, with the option flags the
// option must carry to be copied.
enum TOptionTarget {
  otInputContainer,   // decoding
  otOutputContainer,  // encoding
  otVideoDecoder,     // video + decoding
  otAudioDecoder,     // audio + decoding
  otVideoEncoder,     // video + encoding
  otAudioEncoder,     // audio + encoding
  otSubtitleEncoder,  // subtitle + encoding
};

// Encoder names chosen for the next output streams, by media type, and the
// container format named for the next output; private options of these
// encoders and of that muxer can be set too (libx264's "motion-est", the MPEG
// muxer's "muxrate", say).
struct TEncoderNames {
  std::string Video, Audio, Subtitle;
  std::string Muxer;
};

// The generic library option store of a task: options set by name are
// checked against template contexts (five codec contexts by media type, a
// container context and a scaler context) and copied onto the real contexts
// when they are created.
class TFFOptions {
 public:
  static constexpr int CodecTemplateCount = 5;  // video, audio, data, subtitle, attachment

  explicit TFFOptions(int swsFlags);
  TFFOptions(const TFFOptions&) = delete;
  TFFOptions& operator=(const TFFOptions&) = delete;

  // Finds the option on the templates and sets it; false when no template
  // has it or the value is refused (then the library log says so).
  bool SetLibraryOption(const std::string& name, const std::string& value,
                        const TEncoderNames& encoders = {});

  // Copies every recorded option that fits `target` onto `context`.
  void ApplyTo(void* context, TOptionTarget target) const;
  // Private options recorded for the encoder of `encoderContext`, as a
  // dictionary for avcodec_open2.
  void CollectPrivateOptions(const AVCodecContext* encoderContext, AVDictionary** options) const;
  // Copies the recorded muxer options that the output's muxer has.
  void ApplyMuxerOptionsTo(AVFormatContext* output) const;

  // Whether an option of this name was set.
  bool Recorded(const std::string& name) const;
  // The integer value of a codec option on the audio or video template.
  int64_t CodecOptionInt(bool audio, const std::string& name) const;
  bool DebugRequested() const;

  const std::vector<std::string>& opt_names() const { return FOptNames; }
  int opt_name_count() const { return static_cast<int>(FOptNames.size()); }
  AVCodecContext* avcodec_opts(int typeIndex) const { return FCodecTemplates[typeIndex].get(); }
  AVFormatContext* avformat_opts() const { return FFormatTemplate.get(); }
  SwsContext* sws_opts() const { return FScalerTemplate.get(); }

 private:
  struct TPrivateOption {
    AVMediaType Type;
    std::string Name;
  };
  // What the values given to a flag-type option did: bits set and bits
  // cleared. A new context keeps its own default in every other bit.
  struct TFlagChange {
    uint64_t Set = 0;
    uint64_t Cleared = 0;
  };

  // Sets a value on one template; a flag-type option also records its change.
  bool SetValue(void* object, const std::string& name, const std::string& value);
  // Gives `context` the recorded change of the flag-type option `name`;
  // false when `name` is no flag-type option with a recorded change.
  bool ApplyFlagChange(void* context, const std::string& name) const;

  bool SetOnCodecTemplates(const std::string& name, const std::string& value, bool& found);
  bool SetOnPrivateTemplate(AVMediaType type, const std::string& encoderName,
                            const std::string& name, const std::string& value, bool& found);
  AVCodecContext* PrivateTemplate(AVMediaType type, const std::string& encoderName);
  bool SetOnMuxerTemplate(const std::string& muxerName, const std::string& name, const std::string& value,
                          bool& found);
  void* MuxerTemplate(const std::string& muxerName, const std::string& name);
  void* TemplateFor(TOptionTarget target) const;

  std::vector<std::string> FOptNames;
  std::map<std::string, TFlagChange> FFlagChanges;
  std::vector<TPrivateOption> FPrivateOptions;
  std::array<TUnlockedCodecContextPtr, CodecTemplateCount> FCodecTemplates;
  std::array<TUnlockedCodecContextPtr, CodecTemplateCount> FPrivateTemplates;
  TOutputFormatPtr FFormatTemplate;
  // An output container of the muxer whose private options are recorded.
  TOutputFormatPtr FMuxerTemplate;
  std::vector<std::string> FMuxerOptions;
  TSwsPtr FScalerTemplate;
};

}  // namespace vexmora
