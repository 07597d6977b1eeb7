// Target presets: the settings of VCD, SVCD, DVD and DV outputs by norm.
#include <cmath>

#include "engine/custom_ffmpeg.h"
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

void TCustomFFmpeg::ApplyTargetType(const std::string& type, int norm) {
  const bool pal = norm == PAL;
  auto assumeAspect = [this](const char* aspect) {
    if (Fframe_aspect_ratio != 0) return;
    TFFLogger::Instance().Log(this, llInfo, "Assuming %s for aspect ratio", aspect);
    SetAspectRatio(aspect);
  };
  auto atLeastStereo = [this] {
    if (Faudio_channels == 1) Faudio_channels = 2;
  };

  if (type == "vcd") {
    SetVideoCodec("mpeg1video");
    SetAudioCodec("mp2");
    SetFormat("vcd");
    SetFrameSize(pal ? "352x288" : "352x240");
    SetFrameRate(FrameRates[norm]);
    SetLibraryOption("g", pal ? "15" : "18");
    SetLibraryOption("b", "1150000");
    SetLibraryOption("maxrate", "1150000");
    SetLibraryOption("minrate", "1150000");
    SetLibraryOption("bufsize", "327680");
    SetLibraryOption("ab", "224000");
    Faudio_sample_rate = 44100;
    Faudio_channels = 2;
    SetLibraryOption("packetsize", "2324");
    SetLibraryOption("muxrate", "1411200");
    Fmux_preload = 0.44f;
    assumeAspect("4:3");
  } else if (type == "svcd") {
    SetVideoCodec("mpeg2video");
    SetAudioCodec("mp2");
    SetFormat("svcd");
    SetFrameSize(pal ? "480x576" : "480x480");
    SetFrameRate(FrameRates[norm]);
    SetLibraryOption("g", pal ? "15" : "18");
    SetLibraryOption("b", "2040000");
    SetLibraryOption("maxrate", "2516000");
    SetLibraryOption("minrate", "0");
    SetLibraryOption("bufsize", "1835008");
    SetLibraryOption("flags", "+scan_offset");
    SetLibraryOption("ab", "224000");
    Faudio_sample_rate = 44100;
    SetLibraryOption("packetsize", "2324");
    atLeastStereo();
    assumeAspect("4:3");
  } else if (type == "dvd") {
    SetVideoCodec("mpeg2video");
    SetAudioCodec("ac3");
    SetFormat("dvd");
    SetFrameSize(pal ? "720x576" : "720x480");
    SetFrameRate(FrameRates[norm]);
    SetLibraryOption("g", pal ? "15" : "18");
    SetLibraryOption("b", "6000000");
    SetLibraryOption("maxrate", "9000000");
    SetLibraryOption("minrate", "0");
    SetLibraryOption("bufsize", "1835008");
    SetLibraryOption("packetsize", "2048");
    SetLibraryOption("muxrate", "10080000");
    SetLibraryOption("ab", "448000");
    Faudio_sample_rate = 48000;
    atLeastStereo();
    assumeAspect("16:9");
  } else if (type == "dv" || type == "dv50") {
    SetFormat("dv");
    SetFrameSize(pal ? "720x576" : "720x480");
    SetPixelFormat(type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    SetFrameRate(FrameRates[norm]);
    Faudio_sample_rate = 48000;
    Faudio_channels = 2;
  } else {
    throw FFmpegException("Unknown target type");
  }
}

}  // namespace vexmora
