#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/cli_app.h"
#include "app/cli/cli_options.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const vexmora::TCliParseResult parsed = vexmora::ParseCliArguments(arguments);
  if (!parsed.Error.empty()) {
    std::fprintf(stderr, "%s", vexmora::UsageErrorText(parsed.Error).c_str());
    return vexmora::ExitUsage;
  }
  return vexmora::RunCliCommand(parsed.Options, argc, argv);
}
