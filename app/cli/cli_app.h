#pragma once

#include "app/cli/cli_options.h"

namespace vexmora {

// Runs a parsed command; returns the exit code.
int RunCliCommand(const TCliOptions& options, int argc, char** argv);

}  // namespace vexmora
