// Target presets: the settings of VCD, SVCD, DVD and DV outputs by norm.
#include <cmath>
#include <utility>
#include <vector>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "medialib/logger.h"

namespace vexmora {

namespace {

enum TNorm { PAL, NTSC, FILM };

const char* const FrameRates[] = {"25", "30000/1001", "24000/1001"};

long RateTimesThousand(AVRational rate) {
  return std::lround(1000.0 * rate.num / rate.den);
}

// The norm a frame rate (times 1000) decides, or -1 when it decides none.
int NormOfRate(long rate) {
  if (rate == 25000) return PAL;
  if (rate == 29970 || rate == 23976) return NTSC;
  return -1;
}

}  // namespace

std::vector<AVRational> TCustomFFmpeg::InputVideoFrameRates() const {
  std::vector<AVRational> rates;
  for (const TInputFormatPtr& input : Finput_files)
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      const AVStream* stream = input->streams[i];
      if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      // The rate the container states, else the one its times show.
      rates.push_back(stream->avg_frame_rate.num != 0 ? stream->avg_frame_rate : stream->r_frame_rate);
    }
  return rates;
}

int TCustomFFmpeg::DetectNorm(const std::string& norm, const std::string& defaultNorm) {
  if (norm == "pal") return PAL;
  if (norm == "ntsc") return NTSC;
  if (norm == "film") return FILM;

  if (Fframe_rate.den == 0) throw FFmpegException("frame_rate is invalid.");
  int detected = NormOfRate(RateTimesThousand(Fframe_rate));
  for (const AVRational& rate : InputVideoFrameRates()) {
    if (detected >= 0) break;
    if (rate.num != 0 && rate.den != 0) detected = NormOfRate(RateTimesThousand(rate));
  }
  if (detected < 0) detected = defaultNorm == "film" ? FILM : defaultNorm == "ntsc" ? NTSC : PAL;
  if (Fverbose > 0)
    TFFLogger::Instance().Log(this, llVerbose, "Assuming %s for target.",
                              detected == PAL ? "PAL" : "NTSC");
  return detected;
}

void TCustomFFmpeg::SetTarget(const std::string& type, const std::string& norm,
                              const std::string& defaultNorm) {
  ApplyTargetType(type, DetectNorm(norm, defaultNorm));
}

namespace {

enum TChannelRule { crKeep, crStereo, crAtLeastStereo };

// The disc targets; the second size and GOP length are for NTSC and FILM.
// SVCD's scan offset, once a bit of the generic "flags", is an option of the
// MPEG-2 encoder now.
struct TDiscTarget {
  const char* Type;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* PalSize;
  const char* OtherSize;
  std::vector<std::pair<const char*, const char*>> Options;
  int SampleRate;
  TChannelRule Channels;
  float MuxPreload;  // 0: leave as it is
  const char* AssumedAspect;
};

const std::vector<TDiscTarget>& DiscTargets() {
  static const std::vector<TDiscTarget> targets{
      {"vcd", "mpeg1video", "mp2", "352x288", "352x240",
       {{"b", "1150000"}, {"maxrate", "1150000"}, {"minrate", "1150000"}, {"bufsize", "327680"},
        {"ab", "224000"}, {"packetsize", "2324"}, {"muxrate", "1411200"}},
       44100, crStereo, 0.44f, "4:3"},
      {"svcd", "mpeg2video", "mp2", "480x576", "480x480",
       {{"b", "2040000"}, {"maxrate", "2516000"}, {"minrate", "0"}, {"bufsize", "1835008"},
        {"scan_offset", "1"}, {"ab", "224000"}, {"packetsize", "2324"}},
       44100, crAtLeastStereo, 0, "4:3"},
      {"dvd", "mpeg2video", "ac3", "720x576", "720x480",
       {{"b", "6000000"}, {"maxrate", "9000000"}, {"minrate", "0"}, {"bufsize", "1835008"},
        {"packetsize", "2048"}, {"muxrate", "10080000"}, {"ab", "448000"}},
       48000, crAtLeastStereo, 0, "16:9"},
  };
  return targets;
}

}  // namespace

void TCustomFFmpeg::ApplyTargetType(const std::string& type, int norm) {
  const bool pal = norm == PAL;
  if (type == "dv" || type == "dv50") {
    SetFormat("dv");
    SetFrameSize(pal ? "720x576" : "720x480");
    SetPixelFormat(type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    SetFrameRate(FrameRates[norm]);
    Faudio_sample_rate = 48000;
    Faudio_channels = 2;
    return;
  }
  for (const TDiscTarget& target : DiscTargets()) {
    if (type != target.Type) continue;
    SetVideoCodec(target.VideoCodec);
    SetAudioCodec(target.AudioCodec);
    SetFormat(target.Type);
    SetFrameSize(pal ? target.PalSize : target.OtherSize);
    SetFrameRate(FrameRates[norm]);
    SetLibraryOption("g", pal ? "15" : "18");
    for (const auto& [name, value] : target.Options) SetLibraryOption(name, value);
    Faudio_sample_rate = target.SampleRate;
    if (target.Channels == crStereo || (target.Channels == crAtLeastStereo && Faudio_channels == 1))
      Faudio_channels = 2;
    if (target.MuxPreload > 0) Fmux_preload = target.MuxPreload;
    if (Fframe_aspect_ratio == 0) {
      TFFLogger::Instance().Log(this, llInfo, "Assuming %s for aspect ratio", target.AssumedAspect);
      SetAspectRatio(target.AssumedAspect);
    }
    return;
  }
  throw FFmpegException("Unknown target type");
}

}  // namespace vexmora
