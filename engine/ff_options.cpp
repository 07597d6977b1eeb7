#include "engine/ff_options.h"

#include <algorithm>
#include <cctype>

#include "platform/text_utils.h"

namespace vexmora {

namespace {

constexpr AVMediaType TemplateTypes[TFFOptions::CodecTemplateCount] = {
    AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_DATA, AVMEDIA_TYPE_SUBTITLE,
    AVMEDIA_TYPE_ATTACHMENT};
// Option flags a generic codec option must carry to be set on each template.
constexpr int TemplateMasks[TFFOptions::CodecTemplateCount] = {
    AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0, AV_OPT_FLAG_SUBTITLE_PARAM, 0};

constexpr int TargetFlags[] = {
    AV_OPT_FLAG_DECODING_PARAM,
    AV_OPT_FLAG_ENCODING_PARAM,
    AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM,
    AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM,
    AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM,
    AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM,
    AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM,
};

// Rate-control options the library now shares between audio and video. Set
// by their plain names they are the video encoder's, as they always were:
// "b=800000" must not raise the sound to 800 kbit/s, nor a disc target's
// buffer and rate limits reach its audio. The audio takes "ab" and the like.
bool IsVideoRateOption(const std::string& name) {
  return name == "b" || name == "bt" || name == "maxrate" || name == "minrate" || name == "bufsize";
}

int TemplateIndex(AVMediaType type) {
  for (int i = 0; i < TFFOptions::CodecTemplateCount; ++i)
    if (TemplateTypes[i] == type) return i;
  return 0;
}

const AVOption* FindOption(void* object, const std::string& name, int flags) {
  return object != nullptr ? av_opt_find(object, name.c_str(), nullptr, flags, 0) : nullptr;
}

// Sets one option; a refused value is reported through the library's log.
bool SetOption(void* object, const std::string& name, const std::string& value) {
  if (av_opt_set(object, name.c_str(), value.c_str(), 0) >= 0) return true;
  av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(),
         name.c_str());
  return false;
}

// The bits a flag-type option holds (its values are 32-bit).
// An option's value as text; empty when the object has no such option.
TAVMemoryPtr<char> OptionText(void* object, const std::string& name) {
  uint8_t* text = nullptr;
  if (av_opt_get(object, name.c_str(), 0, &text) < 0) return nullptr;
  return TAVMemoryPtr<char>(reinterpret_cast<char*>(text));
}

uint64_t FlagRange(const AVOption* option) {
  return option->max > 0 && option->max < static_cast<double>(UINT32_MAX) ? static_cast<uint64_t>(option->max)
                                                                           : UINT32_MAX;
}

uint64_t FlagBits(int64_t value) { return static_cast<uint32_t>(value); }

// A flag named without a sign is set, as with "+": the library would take
// it as the whole value and clear every other bit. A number stays the whole
// value.
std::string SignedFlags(const std::string& value) {
  if (value.empty() || value[0] == '+' || value[0] == '-' || std::isdigit(static_cast<unsigned char>(value[0])) != 0)
    return value;
  return "+" + value;
}

}  // namespace

TFFOptions::TFFOptions(int swsFlags)
    : FFormatTemplate(avformat_alloc_context()),
      FScalerTemplate(sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P, swsFlags,
                                     nullptr, nullptr, nullptr)) {
  for (int i = 0; i < CodecTemplateCount; ++i) {
    FCodecTemplates[i].reset(avcodec_alloc_context3(nullptr));
    if (FCodecTemplates[i]) FCodecTemplates[i]->codec_type = TemplateTypes[i];
  }
}

bool TFFOptions::SetLibraryOption(const std::string& name, const std::string& value,
                                  const TEncoderNames& encoders) {
  if (TrimText(name).empty() || TrimText(value).empty()) return false;

  bool found = false;
  bool ok = SetOnCodecTemplates(name, value, found);
  if (!found && FindOption(FFormatTemplate.get(), name, 0) != nullptr) {
    found = true;
    ok = SetValue(FFormatTemplate.get(), name, value);
  }
  if (!found && FindOption(FScalerTemplate.get(), name, 0) != nullptr) {
    found = true;
    ok = SetValue(FScalerTemplate.get(), name, value);
  }
  const std::pair<AVMediaType, const std::string*> encoderTypes[] = {
      {AVMEDIA_TYPE_VIDEO, &encoders.Video},
      {AVMEDIA_TYPE_AUDIO, &encoders.Audio},
      {AVMEDIA_TYPE_SUBTITLE, &encoders.Subtitle}};
  for (const auto& [type, encoderName] : encoderTypes) {
    if (found) break;
    ok = SetOnPrivateTemplate(type, *encoderName, name, value, found);
  }
  if (!found) ok = SetOnMuxerTemplate(encoders.Muxer, name, value, found);
  // "vb"-style names: the letter picks the template. The option is recorded
  // under its real name, so that it reaches the new contexts.
  std::string recordedName = name;
  if (!found && name.size() > 1 && (name[0] == 'a' || name[0] == 'v' || name[0] == 's')) {
    const AVMediaType type = name[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
                             : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                                              : AVMEDIA_TYPE_SUBTITLE;
    AVCodecContext* codecTemplate = FCodecTemplates[TemplateIndex(type)].get();
    const std::string rest = name.substr(1);
    if (FindOption(codecTemplate, rest, 0) != nullptr) {
      found = true;
      ok = SetValue(codecTemplate, rest, value);
      recordedName = rest;
    }
  }
  if (!found || !ok) return false;

  FOptNames.push_back(recordedName);
  return true;
}

bool TFFOptions::SetOnCodecTemplates(const std::string& name, const std::string& value,
                                     bool& found) {
  for (int i = 0; i < CodecTemplateCount; ++i) {
    if (IsVideoRateOption(name) && TemplateTypes[i] != AVMEDIA_TYPE_VIDEO) continue;
    if (FindOption(FCodecTemplates[0].get(), name, TemplateMasks[i]) == nullptr) continue;
    found = true;
    if (!SetValue(FCodecTemplates[i].get(), name, value)) return false;
  }
  return true;
}

bool TFFOptions::SetOnPrivateTemplate(AVMediaType type, const std::string& encoderName,
                                      const std::string& name, const std::string& value,
                                      bool& found) {
  AVCodecContext* privateTemplate = PrivateTemplate(type, encoderName);
  if (privateTemplate == nullptr || FindOption(privateTemplate->priv_data, name, 0) == nullptr)
    return true;
  found = true;
  if (!SetValue(privateTemplate->priv_data, name, value)) return false;
  FPrivateOptions.push_back({type, name});
  return true;
}

// A context of the named encoder whose private options hold the values set so
// far; replaced when another encoder is named.
AVCodecContext* TFFOptions::PrivateTemplate(AVMediaType type, const std::string& encoderName) {
  if (encoderName.empty()) return nullptr;
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
  if (encoder == nullptr || encoder->type != type || encoder->priv_class == nullptr)
    return nullptr;
  TUnlockedCodecContextPtr& privateTemplate = FPrivateTemplates[TemplateIndex(type)];
  if (!privateTemplate || privateTemplate->codec != encoder) {
    std::erase_if(FPrivateOptions, [type](const TPrivateOption& option) { return option.Type == type; });
    privateTemplate.reset(avcodec_alloc_context3(encoder));
  }
  return privateTemplate.get();
}

bool TFFOptions::SetOnMuxerTemplate(const std::string& muxerName, const std::string& name,
                                    const std::string& value, bool& found) {
  void* muxer = MuxerTemplate(muxerName, name);
  if (muxer == nullptr) return true;
  found = true;
  if (!SetValue(muxer, name, value)) return false;
  FMuxerOptions.push_back(name);
  return true;
}

// The private options of the muxer named for the output, or, while none is
// named, of the first muxer that has such an option (the output's own muxer
// takes them when it has them too); replaced when another muxer is named.
void* TFFOptions::MuxerTemplate(const std::string& muxerName, const std::string& name) {
  auto hasOption = [&name](const AVOutputFormat* format) {
    if (format == nullptr || format->priv_class == nullptr) return false;
    const AVClass* privateClass = format->priv_class;  // the library looks options up through a class pointer
    return av_opt_find2(&privateClass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ, nullptr) != nullptr;
  };
  const AVOutputFormat* format = nullptr;
  if (!muxerName.empty()) {
    format = av_guess_format(muxerName.c_str(), nullptr, nullptr);
    if (!hasOption(format)) return nullptr;
  } else if (FMuxerTemplate && hasOption(FMuxerTemplate->oformat)) {
    format = FMuxerTemplate->oformat;
  } else {
    void* iterator = nullptr;
    while ((format = av_muxer_iterate(&iterator)) != nullptr && !hasOption(format)) {
    }
    if (format == nullptr) return nullptr;
  }
  if (!FMuxerTemplate || FMuxerTemplate->oformat != format) {
    AVFormatContext* created = nullptr;
    if (avformat_alloc_output_context2(&created, format, nullptr, nullptr) < 0) return nullptr;
    FMuxerTemplate.reset(created);
    FMuxerOptions.clear();
  }
  return FMuxerTemplate->priv_data;
}

// The change a flag-type value makes is found by giving it a value with no
// bit set and one with every bit set; the template then takes the value as
// the library reads it.
bool TFFOptions::SetValue(void* object, const std::string& name, const std::string& value) {
  const AVOption* option = FindOption(object, name, 0);
  if (option == nullptr || option->type != AV_OPT_TYPE_FLAGS) return SetOption(object, name, value);
  const std::string text = SignedFlags(value);
  const uint64_t range = FlagRange(option);
  int64_t before = 0, fromNone = 0, fromAll = 0;
  av_opt_get_int(object, name.c_str(), 0, &before);
  const bool measured = av_opt_set_int(object, name.c_str(), 0, 0) >= 0 &&
                        av_opt_set(object, name.c_str(), text.c_str(), 0) >= 0 &&
                        av_opt_get_int(object, name.c_str(), 0, &fromNone) >= 0 &&
                        av_opt_set_int(object, name.c_str(), static_cast<int64_t>(range), 0) >= 0 &&
                        av_opt_set(object, name.c_str(), text.c_str(), 0) >= 0 &&
                        av_opt_get_int(object, name.c_str(), 0, &fromAll) >= 0;
  av_opt_set_int(object, name.c_str(), static_cast<int64_t>(FlagBits(before)), 0);
  if (!measured) return SetOption(object, name, value);  // refused: the library's log says why
  const uint64_t set = FlagBits(fromNone) & range;
  const uint64_t cleared = ~FlagBits(fromAll) & range;
  TFlagChange& change = FFlagChanges[name];
  change.Set = (change.Set & ~cleared) | set;
  change.Cleared = (change.Cleared & ~set) | cleared;
  return SetOption(object, name, text);
}

bool TFFOptions::ApplyFlagChange(void* context, const std::string& name) const {
  const auto change = FFlagChanges.find(name);
  const AVOption* option = FindOption(context, name, 0);
  if (change == FFlagChanges.end() || option == nullptr || option->type != AV_OPT_TYPE_FLAGS) return false;
  int64_t current = 0;
  if (av_opt_get_int(context, name.c_str(), 0, &current) < 0) return false;
  const uint64_t value = (FlagBits(current) & ~change->second.Cleared) | change->second.Set;
  av_opt_set_int(context, name.c_str(), static_cast<int64_t>(value), 0);
  return true;
}

void TFFOptions::ApplyMuxerOptionsTo(AVFormatContext* output) const {
  if (!FMuxerTemplate || output->priv_data == nullptr) return;
  for (const std::string& name : FMuxerOptions) {
    if (ApplyFlagChange(output->priv_data, name)) continue;
    const TAVMemoryPtr<char> text = OptionText(FMuxerTemplate->priv_data, name);
    if (text) av_opt_set(output->priv_data, name.c_str(), text.get(), 0);
  }
}

void* TFFOptions::TemplateFor(TOptionTarget target) const {
  switch (target) {
    case otInputContainer:
    case otOutputContainer: return FFormatTemplate.get();
    case otVideoDecoder:
    case otVideoEncoder: return FCodecTemplates[TemplateIndex(AVMEDIA_TYPE_VIDEO)].get();
    case otAudioDecoder:
    case otAudioEncoder: return FCodecTemplates[TemplateIndex(AVMEDIA_TYPE_AUDIO)].get();
    case otSubtitleEncoder: return FCodecTemplates[TemplateIndex(AVMEDIA_TYPE_SUBTITLE)].get();
  }
  return nullptr;
}

void TFFOptions::ApplyTo(void* context, TOptionTarget target) const {
  void* source = TemplateFor(target);
  const int flags = TargetFlags[target];
  for (const std::string& name : FOptNames) {
    const AVOption* option = FindOption(source, name, 0);
    if (option == nullptr || (option->flags & flags) != flags) continue;
    // A flag-type option changes only the bits it was given: the new
    // context's own defaults (libx264's closed GOPs, say) stay.
    if (ApplyFlagChange(context, name)) continue;
    const TAVMemoryPtr<char> text = OptionText(source, name);
    if (!text) continue;
    const std::string value(text.get(), strnlen(text.get(), 255));
    av_opt_set(context, name.c_str(), value.c_str(), 0);
  }
}

void TFFOptions::CollectPrivateOptions(const AVCodecContext* encoderContext,
                                       AVDictionary** options) const {
  if (encoderContext->codec == nullptr) return;
  const AVCodecContext* privateTemplate =
      FPrivateTemplates[TemplateIndex(encoderContext->codec->type)].get();
  if (privateTemplate == nullptr || privateTemplate->codec != encoderContext->codec) return;
  for (const TPrivateOption& option : FPrivateOptions) {
    if (option.Type != encoderContext->codec->type) continue;
    uint8_t* text = nullptr;
    if (av_opt_get(privateTemplate->priv_data, option.Name.c_str(), 0, &text) < 0) continue;
    av_dict_set(options, option.Name.c_str(), reinterpret_cast<const char*>(text), AV_DICT_DONT_STRDUP_VAL);
  }
}

bool TFFOptions::Recorded(const std::string& name) const {
  return std::find(FOptNames.begin(), FOptNames.end(), name) != FOptNames.end();
}

int64_t TFFOptions::CodecOptionInt(bool audio, const std::string& name) const {
  int64_t value = 0;
  av_opt_get_int(FCodecTemplates[TemplateIndex(audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO)].get(),
                 name.c_str(), 0, &value);
  return value;
}

bool TFFOptions::DebugRequested() const {
  const AVCodecContext* video = FCodecTemplates[TemplateIndex(AVMEDIA_TYPE_VIDEO)].get();
  return (video != nullptr && video->debug != 0) ||
         (FFormatTemplate != nullptr && FFormatTemplate->debug != 0);
}

}  // namespace vexmora
