#pragma once

#include "app/cli/cli_options.h"

namespace vexmora {

class TProgramFiles;

// Starts the program's files, telling what was left out; false when the
// program cannot go on (said on the error stream).
bool StartProgram(TProgramFiles& files);

// Runs a parsed command; returns the exit code.
int RunCliCommand(const TCliOptions& options, int argc, char** argv);

}  // namespace vexmora
