// Converts one file with the engine the way the comparison script asks, so
// that the script can time it against the ffmpeg program on the same job.
//   convert_bench convert x264|flv1 IN OUT [THREADS]
// libx264 800k + aac 128k, or flv 800k + mp3 128k; THREADS: the codecs' share
// of the processors as the component grants it, 0 for a task alone (default:
// none, one thread).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/conversion_task.h"
#include "medialib/loader.h"

using namespace vexmora;

namespace {

int Convert(const std::string& mode, const std::string& input, const std::string& output, std::optional<int> threads) {
  if (!TFFmpegLoader::Instance().Load(ConverterLibraries)) {
    std::fprintf(stderr, "%s\n", TFFmpegLoader::Instance().LastErrMsg().c_str());
    return 1;
  }
  TCustomFFmpeg task;
  task.ResetTask();
  task.Fverbose = -1;
  if (!task.AddInputFile(input)) {
    std::fprintf(stderr, "%s\n", task.LastErrMsg().c_str());
    return 1;
  }
  task.SetVideoCodec(mode == "x264" ? "libx264" : "flv");
  task.SetAudioCodec(mode == "x264" ? "aac" : "libmp3lame");
  task.SetOption("b", "800000");
  task.SetOption("ab", "128000");
  if (task.AddOutputFile(output) < 0) {
    std::fprintf(stderr, "%s\n", task.LastErrMsg().c_str());
    return 1;
  }
  task.GrantedCodecThreads = threads;
  task.StartConvert(false);
  if (task.FatalException()) {
    std::fprintf(stderr, "%s\n", task.FatalMessage().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "convert" && (argc == 5 || argc == 6))
    return Convert(argv[2], argv[3], argv[4], argc == 6 ? std::optional<int>(std::atoi(argv[5])) : std::nullopt);
  std::fprintf(stderr, "usage: convert_bench convert x264|flv1 IN OUT [THREADS]\n");
  return 2;
}
