// The commands of vexmora-cli other than a conversion.
#include "app/cli/cli_app.h"

#include <cstdio>

#include "app/cli/cli_conversion.h"
#include "app/cli/profile_lookup.h"
#include "app/core/program_files.h"
#include "app/library_report.h"
#include "medialib/loader.h"
#include "probe/av_probe.h"

namespace vexmora {

namespace {

int ListProfiles() {
  TProgramFiles files;
  if (!StartProgram(files)) return ExitFailed;
  for (const TProfileName& name : ProfileNames(files.Profiles())) std::printf("%s\n", name.Name.c_str());
  return ExitConverted;
}

int ShowInfo(const std::string& file) {
  if (!TFFmpegLoader::Instance().Load(ProbeLibraries)) {
    std::fprintf(stderr, "vexmora-cli: %s\n", TFFmpegLoader::Instance().LastErrMsg().c_str());
    return ExitFailed;
  }
  TAVProbe probe;
  if (!probe.LoadFile(file)) {
    std::fprintf(stderr, "vexmora-cli: %s\n", probe.LastErrMsg().c_str());
    return ExitFailed;
  }
  std::printf("%s\n", probe.GetFileInfoText().c_str());
  return ExitConverted;
}

int ShowVersion() {
  std::printf("Vexmora %s\n%s", VEXMORA_VERSION, LibraryReport().c_str());
  return TFFmpegLoader::Instance().Loaded(ConverterLibraries) ? ExitConverted : ExitFailed;
}

}  // namespace

bool StartProgram(TProgramFiles& files) {
  const TProgramStart start = files.Start(false);
  for (const std::string& warning : start.Warnings) std::fprintf(stderr, "vexmora-cli: %s\n", warning.c_str());
  if (!start.Ok) std::fprintf(stderr, "vexmora-cli: %s\n", start.Error.c_str());
  return start.Ok;
}

int RunCliCommand(const TCliOptions& options, int argc, char** argv) {
  switch (options.Command) {
    case TCliCommand::Help:
      std::printf("%s", UsageText().c_str());
      return ExitConverted;
    case TCliCommand::Version:
      return ShowVersion();
    case TCliCommand::ListProfiles:
      return ListProfiles();
    case TCliCommand::Info:
      return ShowInfo(options.Inputs.front());
    case TCliCommand::Convert:
      break;
  }
  return RunConversion(options, argc, argv);
}

}  // namespace vexmora
