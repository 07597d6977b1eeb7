#pragma once

#include "app/cli/cli_options.h"

namespace vexmora {

// Converts (or merges) the files and folders of the command line through the
// application core; returns the exit code.
int RunConversion(const TCliOptions& options, int argc, char** argv);

}  // namespace vexmora
