// Encoder presets: the built-in libx264 presets and preset files of
// key=value lines.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "engine/x264_preset_translation.h"
#include "medialib/logger.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

struct TOptionsPreset {
  const char* Name;
  const char* Value;
};

#define X264_COMMON_HEAD "coder=1\nflags=+loop\ncmp=+chroma\n"
#define X264_RC_COMMON \
  "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\n"
#define X264_Q_COMMON "qcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\n"

// The presets as written for the libx264 wrapper of the time; their lines are
// translated to today's options when applied.
const TOptionsPreset BuiltInPresets[] = {
    {"libx264-baseline", "coder=0\nbf=0\nflags2=-wpred-dct8x8+mbtree\nwpredp=0"},
    {"libx264-default",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=7\n"
     X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "bf=3\nrefs=3\ndirectpred=1\ntrellis=1\n"
     "flags2=+mixed_refs+wpred+dct8x8+fastpskip+mbtree\nwpredp=2"},
    {"libx264-fastfirstpass",
     X264_COMMON_HEAD "partitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_method=dia\n"
     "subq=2\n" X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "bf=3\nrefs=1\ndirectpred=3\n"
     "trellis=0\nflags2=-bpyramid-wpred-mixed_refs-dct8x8+fastpskip+mbtree\nwpredp=2"},
    {"libx264-hq",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=umh\nsubq=8\n"
     X264_RC_COMMON "b_strategy=2\n" X264_Q_COMMON "bf=3\nrefs=4\ndirectpred=3\ntrellis=1\n"
     "flags2=+wpred+mixed_refs+dct8x8+fastpskip+mbtree\nwpredp=2"},
    {"libx264-ipod320",
     "coder=0\nbf=0\nflags2=-wpred-dct8x8+mbtree\nlevel=13\nmaxrate=768000\nbufsize=3000000\n"
     "wpredp=0"},
    {"libx264-ipod640",
     "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8+mbtree\nlevel=30\nmaxrate=10000000\n"
     "bufsize=10000000\nwpredp=0"},
    {"libx264-lossless_fast",
     "coder=0\nflags=+loop\ncmp=+chroma\n"
     "partitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8\nme_method=hex\nsubq=3\n"
     X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "directpred=1\nflags2=+fastpskip+mbtree\n"
     "cqp=0\nwpredp=0"},
    {"libx264-lossless_max",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=esa\n"
     "subq=8\n" X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "refs=16\ndirectpred=1\n"
     "flags2=+mixed_refs+dct8x8+fastpskip+mbtree\ncqp=0\nwpredp=2"},
    {"libx264-lossless_medium",
     X264_COMMON_HEAD "partitions=-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=hex\n"
     "subq=5\n" X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "directpred=1\n"
     "flags2=+fastpskip+mbtree\ncqp=0\nwpredp=2"},
    {"libx264-lossless_slow",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=umh\n"
     "subq=6\n" X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "refs=2\ndirectpred=1\n"
     "flags2=+dct8x8+fastpskip+mbtree\ncqp=0\nwpredp=2"},
    {"libx264-lossless_slower",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=umh\n"
     "subq=8\n" X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "refs=4\ndirectpred=1\n"
     "flags2=+mixed_refs+dct8x8+fastpskip+mbtree\ncqp=0\nwpredp=2"},
    {"libx264-lossless_ultrafast",
     "coder=0\nflags=+loop\ncmp=+chroma\n"
     "partitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_method=dia\nsubq=0\n"
     X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "directpred=1\nflags2=+fastpskip+mbtree\n"
     "cqp=0"},
    {"libx264-main", "flags2=-dct8x8+mbtree"},
    {"libx264-max",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=tesa\n"
     "subq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\n"
     "b_strategy=2\n" X264_Q_COMMON "bf=3\nrefs=16\ndirectpred=3\ntrellis=2\n"
     "flags2=+wpred+mixed_refs+dct8x8-fastpskip+mbtree\nwpredp=2"},
    {"libx264-normal",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\n"
     X264_RC_COMMON "b_strategy=1\n" X264_Q_COMMON "bf=3\nrefs=2\ndirectpred=3\ntrellis=0\n"
     "flags2=+wpred+dct8x8+fastpskip+mbtree\nwpredp=2"},
    {"libx264-slowfirstpass",
     X264_COMMON_HEAD "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\n"
     X264_RC_COMMON "b_strategy=2\n" X264_Q_COMMON "bf=3\nrefs=1\ndirectpred=3\ntrellis=0\n"
     "flags2=+wpred+dct8x8+fastpskip+mbtree\nwpredp=2"},
};

#undef X264_COMMON_HEAD
#undef X264_RC_COMMON
#undef X264_Q_COMMON

const TOptionsPreset* FindBuiltInPreset(const std::string& name) {
  const std::string wanted = LowerText(name);
  for (const TOptionsPreset& preset : BuiltInPresets)
    if (wanted == preset.Name) return &preset;
  return nullptr;
}

std::string ReadWholeFile(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Trimmed, with every line break turned into a line feed.
std::vector<std::string> PresetLines(const std::string& text) {
  std::string normalised;
  const std::string trimmed = TrimText(text);
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == '\r') {
      normalised += '\n';
      if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
    } else {
      normalised += trimmed[i];
    }
  }
  std::vector<std::string> lines;
  std::istringstream stream(normalised);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

void TCustomFFmpeg::ApplyPreset(const std::string& optionName, const std::string& preset) {
  if (preset.empty()) return;
  std::string lookedUp = preset;
  const TOptionsPreset* builtIn = nullptr;
  if (optionName.empty() || optionName[0] != 'f') {
    builtIn = FindBuiltInPreset(preset);
    if (builtIn == nullptr) {
      const char kind = optionName.empty() ? 's' : optionName[0];
      const std::string& codec = kind == 'v' && !Fvideo_codec_name.empty()   ? Fvideo_codec_name
                                 : kind == 'a' && !Faudio_codec_name.empty() ? Faudio_codec_name
                                                                             : Fsubtitle_codec_name;
      if (!codec.empty()) {
        lookedUp = codec + "-" + preset;
        builtIn = FindBuiltInPreset(lookedUp);
      }
    }
  }
  if (builtIn != nullptr) {
    ApplyPresetText(lookedUp, builtIn->Value, true);
    return;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(preset, error))
    throw FFmpegException("Preset \"" + preset + "\" not found");
  ApplyPresetText(preset, ReadWholeFile(preset), false);
}

// Built-in presets never fail: a line today's encoder does not know is logged
// and skipped. Preset files are the user's own and are checked strictly.
void TCustomFFmpeg::ApplyPresetText(const std::string& name, const std::string& text,
                                    bool builtIn) {
  for (const std::string& rawLine : PresetLines(text)) {
    const std::string line = TrimText(rawLine);
    if (line.empty()) continue;
    const auto equals = line.find('=');
    const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
    if (key.empty() || value.empty())
      throw FFmpegException(name + ": Invalid syntax: \"" + line + "\"");

    const std::string lowerKey = LowerText(key);
    if (lowerKey == "acodec") {
      SetAudioCodec(value);
    } else if (lowerKey == "vcodec") {
      SetVideoCodec(value);
    } else if (lowerKey == "scodec") {
      SetSubtitleCodec(value);
    } else if (!builtIn) {
      if (!SetLibraryOption(key, value))
        throw FFmpegException(name + ": Invalid option or argument: \"" + line + "\", parsed as \"" +
                              key + "\" = \"" + value + "\"");
    } else {
      const auto translated = TranslatePresetLine(key, value);
      if (translated.empty())
        TFFLogger::Instance().Log(this, llVerbose, "%s: \"%s\" has no current counterpart, skipped",
                                  name.c_str(), line.c_str());
      for (const auto& [newKey, newValue] : translated)
        if (!SetLibraryOption(newKey, newValue))
          TFFLogger::Instance().Log(this, llVerbose, "%s: \"%s=%s\" is not supported here, skipped",
                                    name.c_str(), newKey.c_str(), newValue.c_str());
    }
  }
}

}  // namespace vexmora
