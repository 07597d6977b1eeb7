/*
 * Runs the graphical program and returns its result as the exit code.
 */
#include "app/gui/gui_program.h"

int main(int argc, char** argv) { return vexmora::RunGuiProgram(argc, argv); }
