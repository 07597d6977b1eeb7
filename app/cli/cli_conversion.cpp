#include "app/cli/cli_conversion.h"

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/cli/cli_app.h"
#include "app/cli/cli_outcomes.h"
#include "app/cli/interrupts.h"
#include "app/cli/profile_lookup.h"
#include "app/core/app_core.h"
#include "app/core/folder_scan.h"
#include "app/core/plain_event_loop.h"
#include "app/core/program_files.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

// The text overlay is drawn with Qt's fonts, which need a GUI application;
// without a display it renders offscreen. Only a list that draws text gets one.
std::unique_ptr<QGuiApplication> MakeGuiApplicationForText(const TAppCore& core, int& argc, char** argv) {
  bool text = false;
  for (int row = 0; row < core.FileRowCount(); ++row) text = text || core.Entry(row).chkHookTxtChecked;
  if (!text) return nullptr;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return std::make_unique<QGuiApplication>(argc, argv);
}

bool Interrupted() { return InterruptCount() > 0; }

// The files named and those of the folders named; what a folder held but
// could not give (a subfolder that cannot be read, a FIFO) goes to `refused`.
std::vector<std::string> ExpandInputs(const TCliOptions& options,
                                      std::vector<std::pair<std::string, std::string>>& refused) {
  std::vector<std::string> files;
  for (const std::string& input : options.Inputs) {
    std::error_code error;
    if (fs::is_directory(input, error)) {
      TFolderScan scan = ScanFolder(input, "*.*", options.Recursive);
      for (std::string& file : scan.Files) files.push_back(std::move(file));
      refused.insert(refused.end(), scan.Refused.begin(), scan.Refused.end());
    } else {
      files.push_back(input);
    }
  }
  return files;
}

// The profile of --profile, or the saved selection, or the first profile;
// nullopt after printing the close matches of an unknown name.
std::optional<TProfileName> ChooseProfile(const TCliOptions& options, const TProfileStore& store,
                                          const TProgramSettings& settings) {
  const std::vector<TProfileName> names = ProfileNames(store);
  if (!options.Profile.empty()) {
    if (auto found = FindProfile(names, options.Profile)) return found;
    std::fprintf(stderr, "vexmora-cli: unknown profile \"%s\"\n", options.Profile.c_str());
    const auto close = CloseProfileMatches(names, options.Profile);
    if (close.empty()) std::fprintf(stderr, "No profile is close to it; see --list-profiles.\n");
    else std::fprintf(stderr, "Close matches:\n");
    for (const std::string& name : close) std::fprintf(stderr, "  %s\n", name.c_str());
    return std::nullopt;
  }
  for (const TProfileName& name : names)
    if (name.Group == settings.profile1 && name.Profile == settings.profile2) return name;
  return names.front();
}

std::optional<std::string> PrepareOutputFolder(const TCliOptions& options, const TProgramSettings& settings) {
  std::error_code error;
  const fs::path folder = fs::absolute(options.OutputFolder.empty() ? settings.VideoOPP : options.OutputFolder, error);
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) {
    std::fprintf(stderr, "vexmora-cli: %s %s\n", folder.c_str(), LanguageTexts().Dialog.InvalidDir.c_str());
    return std::nullopt;
  }
  // Checked once here rather than file by file when the outputs are made.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "vexmora-cli: %s: %s\n", folder.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  return folder.lexically_normal().string();
}

// "clip.flv: warning: text"; lines about no file carry the program's name.
std::string LogLineText(const TLogLine& line) {
  const char* kind = line.Level <= llError ? "error" : line.Level == llWarning ? "warning" : "info";
  return (line.File.empty() ? std::string("vexmora-cli") : line.File) + ": " + kind + ": " + line.Text;
}

void ApplyMerge(const TCliOptions& options, TAppCore& core) {
  if (options.Merge == TCliMerge::None) return;
  if (core.FileRowCount() < 2) {
    std::fprintf(stderr, "vexmora-cli: merging needs at least two files; converting one by one.\n");
    return;
  }
  core.SetMergeKind(static_cast<int32_t>(options.Merge));
  core.SetMergeOn(true);
}

void PrintStart(const TAppCore& core, const TProfileName& profile) {
  const bool inputs = core.MergeOn() && core.MergeKind() == MergeInputFiles;
  const char* what = inputs ? "Merging" : core.MergeOn() ? "Converting and merging" : "Converting";
  std::printf("%s %d file(s) with \"%s\" into %s", what, core.FileRowCount(), profile.Name.c_str(),
              core.OutputFolder().c_str());
  if (!inputs && core.FileRowCount() > 1)
    std::printf(", up to %d at once", std::min(core.ThreadCount(), core.FileRowCount()));
  std::printf("\n");
  std::fflush(stdout);
}

// A second interrupt: the program ends without waiting for its tasks, and
// the hidden temporaries they write into go first.
[[noreturn]] void EndAtOnce(TAppCore& core) {
  core.DeleteRunningTemporaries();
  std::fflush(nullptr);
  std::_Exit(ExitInterrupted);
}

// Serves the core until its run and the steps after it are over; the first
// interrupt stops everything as Stop All would, keeping what was written.
bool RunToEnd(TPlainEventLoop& loop, TAppCore& core, const TCliObserver& observer) {
  bool stopped = false;
  while (!observer.CycleOver()) {
    // Before anything the loop would do: the end of a stopped merge would
    // give its half-written file the merged name.
    if (InterruptCount() > 1) EndAtOnce(core);
    loop.ProcessOnce(std::chrono::milliseconds(50));
    if (InterruptCount() > 1) EndAtOnce(core);
    if (Interrupted() && !stopped) {
      stopped = true;
      if (!observer.Quiet())
        observer.Message("vexmora-cli: stopping; what was written is kept (Ctrl-C again quits at once without it)");
      core.StopAll();
    }
  }
  return !stopped && !Interrupted();
}

void Configure(TAppCore& core, const TCliOptions& options, const TProgramFiles& program,
               const TProfileName& profile, const std::string& outputFolder) {
  program.Configure(core);
  core.SetOutputFolder(outputFolder);
  if (options.Threads > 0) core.SetThreadCount(options.Threads);
  core.SetProfileSelection(profile.Group, profile.Profile);
  core.SetAfterConverterDone(acNoAction);  // the program ends after the run anyway
  // The window leaves time to see the finished list; the command line has
  // nothing to show, and ends as soon as the run is over.
  core.SetTimings({std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
}

// Whether the output the file would get is in the output folder already.
bool SkipAsConverted(TAppCore& core, TCliObserver& observer, const std::string& file) {
  std::string output;
  try {
    output = core.PlannedOutputPath(file);
  } catch (const std::exception&) {
    return false;  // adding it reports the damaged profile
  }
  std::error_code error;
  if (output.empty() || !fs::exists(output, error)) return false;
  observer.Skip(file, output);
  return true;
}

// The names of the listed files as the command line gave them, in row order.
std::vector<std::string> AddInputs(TAppCore& core, TCliObserver& observer, const std::vector<std::string>& files,
                                   bool skipExisting) {
  std::vector<std::string> listed;
  for (const std::string& file : files) {
    if (Interrupted()) break;
    if (skipExisting && SkipAsConverted(core, observer, file)) continue;
    const TAddResult added = core.AddFilesToList(file);
    if (added.Added)
      listed.push_back(file);
    else
      observer.Refuse(file, added.Reason);
  }
  return listed;
}

}  // namespace

int RunConversion(const TCliOptions& options, int argc, char** argv) {
  TProgramFiles program;
  if (!StartProgram(program)) return ExitFailed;
  // Nothing converts without a profile; the start has said why there is none.
  if (program.Profiles().LoadedProfiles().empty()) return ExitFailed;
  const TProgramSettings& settings = program.Settings();
  const std::optional<TProfileName> profile = ChooseProfile(options, program.Profiles(), settings);
  if (!profile) return ExitUsage;
  const std::optional<std::string> outputFolder = PrepareOutputFolder(options, settings);
  if (!outputFolder) return ExitFailed;
  std::vector<std::pair<std::string, std::string>> refused;
  const std::vector<std::string> files = ExpandInputs(options, refused);
  if (files.empty() && refused.empty()) {
    if (!options.Json) std::printf("Nothing to convert.\n");
    return ExitConverted;
  }

  std::unique_ptr<QGuiApplication> application;  // outlives the core, whose tasks may draw text
  TPlainEventLoop loop;
  TProgressDisplay display(stderr, isatty(STDERR_FILENO) != 0);
  TLogSink logSink(loop);  // outlives the core, whose workers log into it
  const bool quiet = options.Verbosity == TCliVerbosity::Quiet;
  // Quiet or not, warnings and errors are counted for the closing lines.
  logSink.SetLevel(options.Verbosity == TCliVerbosity::Verbose ? llInfo : llWarning);
  if (!quiet) logSink.SetOnLine([&display](const TLogLine& line) { display.Message(LogLineText(line)); });
  TAppCore core(program.Profiles().Table(), loop);
  core.SetLogSink(&logSink);
  if (!core.LoadLibraries()) {
    std::fprintf(stderr, "vexmora-cli: %s %s\n", LanguageTexts().Dialog.LoadLibErr.c_str(),
                 core.LastErrMsg().c_str());
    return ExitFailed;
  }
  Configure(core, options, program, *profile, *outputFolder);
  core.DeleteTempFile();
  core.SetEndingAtOnce([] { return InterruptCount() > 1; });
  // Other programs read the events from the standard output; the progress
  // display on the error stream stays empty.
  const TJsonEvents json(stdout);
  TCliObserver observer(core, display, logSink, quiet || options.Json);
  if (options.Json) observer.SetJson(&json);
  observer.SetDiscardStopped(options.SkipExisting);
  core.SetObserver(&observer);
  InstallInterruptHandler();

  for (const auto& [path, reason] : refused) observer.Refuse(path, reason);
  const std::vector<std::string> listed = AddInputs(core, observer, files, options.SkipExisting);
  bool completed = !Interrupted();
  if (completed) ApplyMerge(options, core);
  observer.ExpectRows(listed);
  if (completed && core.FileRowCount() > 0) {
    application = MakeGuiApplicationForText(core, argc, argv);
    logSink.Flush();
    loop.ProcessOnce(std::chrono::milliseconds(0));  // what adding the files said comes first
    logSink.Clear();  // each file's errors are counted from its conversion on
    core.Start();
    if (!quiet && !options.Json) PrintStart(core, *profile);
    completed = RunToEnd(loop, core, observer);
    if (core.MergeOn() && core.MergeKind() == MergeInputFiles) observer.ApplyInputMerge();
  }
  logSink.Flush();
  loop.ProcessOnce(std::chrono::milliseconds(0));
  display.Close();
  const bool everyFile = ReportOutcomes(options.Json ? nullptr : stdout, observer);
  observer.EmitSummary();
  core.SetObserver(nullptr);
  return everyFile && completed ? ExitConverted : ExitFailed;
}

}  // namespace vexmora
