#pragma once

namespace vexmora {

// The desktop program: splash, main window, run-mode window, event loop.
// `vexmora [FILE|FOLDER]...` adds the given paths as a drop would.
int RunGuiProgram(int argc, char** argv);

}  // namespace vexmora
