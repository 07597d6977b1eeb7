#pragma once

// The command line of vexmora-cli.

#include <string>
#include <vector>

namespace vexmora {

// Exit codes.
inline constexpr int ExitConverted = 0;  // every file converted (or nothing to do)
inline constexpr int ExitFailed = 1;     // a file failed or was refused, or the run was stopped
inline constexpr int ExitUsage = 2;      // the command line is wrong

enum class TCliCommand { Convert, ListProfiles, Info, Help, Version };

// Merge choices; the numbers are the merge kinds of the application core.
enum class TCliMerge { None = -1, Outputs = 0, Inputs = 1 };

// What a conversion prints besides the closing report: quiet nothing but
// that report; normal the progress and the libraries' warnings and errors;
// verbose their notes too.
enum class TCliVerbosity { Quiet, Normal, Verbose };

struct TCliOptions {
  TCliCommand Command = TCliCommand::Convert;
  std::string Profile;       // "GROUP/TITLE"; empty = the saved selection
  std::string OutputFolder;  // empty = the settings' output folder
  int Threads = 0;           // 0 = the settings' thread count
  TCliMerge Merge = TCliMerge::None;
  bool Recursive = false;
  bool SkipExisting = false;  // leave out inputs whose output is already in the output folder
  bool Json = false;          // one JSON object a line on the standard output for every event
  TCliVerbosity Verbosity = TCliVerbosity::Normal;
  std::vector<std::string> Inputs;  // files and folders; the file for --info
};

struct TCliParseResult {
  TCliOptions Options;
  std::string Error;  // not empty: a usage error
};

// `arguments` without the program name. Options take their value as the next
// argument or after "="; "--" ends the options.
TCliParseResult ParseCliArguments(const std::vector<std::string>& arguments);

std::string UsageText();

// What a usage error prints: the error and where the help is.
std::string UsageErrorText(const std::string& error);

}  // namespace vexmora
