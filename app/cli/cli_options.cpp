#include "app/cli/cli_options.h"

#include <charconv>
#include <optional>

#include "profiles/program_settings.h"

namespace vexmora {

namespace {

struct TArgumentReader {
  const std::vector<std::string>& Arguments;
  std::size_t Next = 0;

  bool AtEnd() const { return Next >= Arguments.size(); }
  const std::string& Take() { return Arguments[Next++]; }
};

// "--name=value" or "--name value"; nullopt when the value is missing.
std::optional<std::string> OptionValue(const std::string& argument, const std::string& name,
                                       TArgumentReader& reader) {
  if (argument.size() > name.size() && argument[name.size()] == '=') return argument.substr(name.size() + 1);
  if (reader.AtEnd()) return std::nullopt;
  return reader.Take();
}

bool IsOption(const std::string& argument, const std::string& name) {
  return argument == name || argument.rfind(name + "=", 0) == 0;
}

std::optional<int> ThreadCountOf(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > MaxThreadCount) return std::nullopt;
  return value;
}

}  // namespace

std::string UsageText() {
  return "Usage:\n"
         "  vexmora-cli [--profile \"GROUP/TITLE\"] [--output DIR] [--threads N]\n"
         "              [--merge inputs|outputs] [--recursive] [--skip-existing] [--json]\n"
         "              [-v|-q] FILE|FOLDER...\n"
         "  vexmora-cli --list-profiles\n"
         "  vexmora-cli --info FILE\n"
         "  vexmora-cli --version\n"
         "  vexmora-cli --help\n"
         "\n"
         "Converts Flash Video (FLV) files with an output profile of Vexmora.\n"
         "\n"
         "  --profile \"GROUP/TITLE\"  profile to use (see --list-profiles); default: the\n"
         "                          saved selection, else the first profile\n"
         "  --output DIR            output folder (created when missing); default: the\n"
         "                          output folder of the settings\n"
         "  --threads N             files converted at once, 1-20; default: the settings\n"
         "  --merge inputs          join all input files into one output\n"
         "  --merge outputs         convert every file, then join the converted files\n"
         "  --recursive             scan the subfolders of FOLDER arguments too\n"
         "  --skip-existing         leave out files whose output (the input's name with\n"
         "                          the profile's extension) is already in the output\n"
         "                          folder, so a stopped batch goes on where it was\n"
         "  --json                  print one JSON object a line for every event (file\n"
         "                          started, progress, finished, failed, skipped,\n"
         "                          refused) instead of the text lines\n"
         "  -v, --verbose           also print the libraries' notes, not only their\n"
         "                          warnings and errors\n"
         "  -q, --quiet             print nothing but one closing line per file\n"
         "  --list-profiles         print one \"GROUP/TITLE\" line per profile\n"
         "  --info FILE             print what the media probe reads from FILE\n"
         "  --version               print the program and library versions\n"
         "\n"
         "Exit status: 0 every file converted, 1 a file failed or was refused or the\n"
         "run was stopped (Ctrl-C), 2 wrong usage.\n";
}

std::string UsageErrorText(const std::string& error) {
  return "vexmora-cli: " + error + "\nTry 'vexmora-cli --help' for more information.\n";
}

TCliParseResult ParseCliArguments(const std::vector<std::string>& arguments) {
  TCliParseResult result;
  TCliOptions& options = result.Options;
  TArgumentReader reader{arguments};
  bool onlyFiles = false;
  auto fail = [&](const std::string& error) {
    result.Error = error;
    return result;
  };

  while (!reader.AtEnd()) {
    const std::string argument = reader.Take();
    if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
      options.Inputs.push_back(argument);
    } else if (argument == "--") {
      onlyFiles = true;
    } else if (argument == "--help" || argument == "-h") {
      options.Command = TCliCommand::Help;
    } else if (argument == "--version") {
      options.Command = TCliCommand::Version;
    } else if (argument == "--list-profiles") {
      options.Command = TCliCommand::ListProfiles;
    } else if (argument == "--recursive") {
      options.Recursive = true;
    } else if (argument == "--skip-existing") {
      options.SkipExisting = true;
    } else if (argument == "--json") {
      options.Json = true;
    } else if (argument == "--verbose" || argument == "-v") {
      options.Verbosity = TCliVerbosity::Verbose;
    } else if (argument == "--quiet" || argument == "-q") {
      options.Verbosity = TCliVerbosity::Quiet;
    } else if (IsOption(argument, "--info")) {
      const auto value = OptionValue(argument, "--info", reader);
      if (!value) return fail("--info needs a FILE");
      options.Command = TCliCommand::Info;
      options.Inputs.push_back(*value);
    } else if (IsOption(argument, "--profile")) {
      const auto value = OptionValue(argument, "--profile", reader);
      if (!value || value->empty()) return fail("--profile needs \"GROUP/TITLE\"");
      options.Profile = *value;
    } else if (IsOption(argument, "--output")) {
      const auto value = OptionValue(argument, "--output", reader);
      if (!value || value->empty()) return fail("--output needs a folder");
      options.OutputFolder = *value;
    } else if (IsOption(argument, "--threads")) {
      const auto value = OptionValue(argument, "--threads", reader);
      const auto threads = value ? ThreadCountOf(*value) : std::nullopt;
      if (!threads) return fail("--threads needs a number from 1 to " + std::to_string(MaxThreadCount));
      options.Threads = *threads;
    } else if (IsOption(argument, "--merge")) {
      const auto value = OptionValue(argument, "--merge", reader);
      if (value && *value == "inputs")
        options.Merge = TCliMerge::Inputs;
      else if (value && *value == "outputs")
        options.Merge = TCliMerge::Outputs;
      else
        return fail("--merge needs \"inputs\" or \"outputs\"");
    } else {
      return fail("unknown option " + argument);
    }
  }

  switch (options.Command) {
    case TCliCommand::Convert:
      if (options.Inputs.empty()) return fail("no FILE or FOLDER given");
      if (options.SkipExisting && options.Merge != TCliMerge::None)
        return fail("--skip-existing looks for the output of each file; it does not go with --merge");
      break;
    case TCliCommand::Info:
      if (options.Inputs.size() != 1) return fail("--info takes exactly one FILE");
      break;
    default:
      break;
  }
  return result;
}

}  // namespace vexmora
