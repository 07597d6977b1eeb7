#pragma once

// Ctrl-C, SIGTERM and SIGHUP (the terminal closed) for the command line: the handler only counts, the main
// loop looks at the count. The first interrupt stops the run and keeps what
// was written; a second one ends the program at once, cleaning up first.

namespace vexmora {

void InstallInterruptHandler();
int InterruptCount();

// The exit status of a program ended by a second interrupt (128 + SIGINT).
inline constexpr int ExitInterrupted = 130;

}  // namespace vexmora
