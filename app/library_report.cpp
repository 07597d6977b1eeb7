#include "app/library_report.h"

#include <sstream>

#include "medialib/ffmpeg.h"
#include "medialib/loader.h"

namespace vexmora {

namespace {

std::string VersionText(unsigned version) {
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

}  // namespace

std::string LibraryReport() {
  struct TLine {
    const char* Name;
    unsigned Running;
    int BuiltFor;
  };
  const TLine lines[] = {
      {"libavcodec", avcodec_version(), LIBAVCODEC_VERSION_MAJOR},
      {"libavformat", avformat_version(), LIBAVFORMAT_VERSION_MAJOR},
      {"libavfilter", avfilter_version(), LIBAVFILTER_VERSION_MAJOR},
      {"libavutil", avutil_version(), LIBAVUTIL_VERSION_MAJOR},
      {"libswscale", swscale_version(), LIBSWSCALE_VERSION_MAJOR},
      {"libswresample", swresample_version(), LIBSWRESAMPLE_VERSION_MAJOR},
      {"libavdevice", avdevice_version(), LIBAVDEVICE_VERSION_MAJOR},
  };
  std::ostringstream report;
  for (const TLine& line : lines)
    report << line.Name << " " << VersionText(line.Running) << " (built for major "
           << line.BuiltFor << ")\n";

  auto& loader = TFFmpegLoader::Instance();
  if (loader.Load(ConverterLibraries))
    report << "Converter libraries: loaded\n";
  else
    report << "Converter libraries: not loaded: " << loader.LastErrMsg() << "\n";
  return report.str();
}

}  // namespace vexmora
