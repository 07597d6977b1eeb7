#pragma once

// The conversion list kept in a file of the program folder, beside
// Options.kjs, so that it survives a crash, a kill or a power cut: every
// file with its per-file settings entry (which holds the output name), the
// folder its output goes to, and how far it got. At the next start after an
// unclean end the user is asked whether it comes back; after a clean end it
// comes back only when the user keeps the list between starts.
//
// The file is JSON, readable and versioned:
//   {"format": "Vexmora conversion list", "version": 1, "closed": false,
//    "rows": [{"state": "done", "folder": "/videos/out/",
//              "entry": {"FileName": "/videos/a.flv", "OutputFileName": "a.avi", ...}}]}
// A text that is not valid UTF-8 (file names may hold any bytes) is written
// as {"base64": "..."} in place of the string, so every name comes back
// byte for byte.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "profiles/out_file_set.h"

namespace vexmora {

inline constexpr const char* KeptListFileName = "ConversionList.json";

enum class TKeptRowState { Waiting, Running, Done };

struct TKeptRow {
  TOutFileSet Entry;
  std::string Folder;  // where the output goes, with a trailing separator
  TKeptRowState State = TKeptRowState::Waiting;

  bool operator==(const TKeptRow&) const = default;
};

struct TKeptList {
  // Written by a program that ended cleanly; a list found open at start was
  // left by a crash, a kill or a power cut.
  bool Closed = false;
  std::vector<TKeptRow> Rows;

  bool operator==(const TKeptList&) const = default;
};

std::string KeptListText(const TKeptList& list);

enum class TKeptListFile { Missing, Read, Damaged, Unreadable };

struct TKeptListReading {
  TKeptListFile State = TKeptListFile::Missing;
  TKeptList List;       // when Read
  std::string Bytes;    // what the file held (Read, Damaged)
  std::string Problem;  // why it is damaged or cannot be read, naming the file
};

// A file whose text is not a whole list of this version is damaged; nothing
// of it is used.
TKeptListReading ParseKeptList(const std::string& bytes, const std::string& fileName);
TKeptListReading ReadKeptList(const std::string& fileName);

// What the start does with the list file it finds.
enum class TListAtStart {
  StartEmpty,  // nothing to bring back
  Ask,         // the last program ended uncleanly with files listed
  Restore,     // ended cleanly, and the user keeps the list between starts
  SetAside,    // damaged: copied aside with a message, the list starts empty
  NotKept,     // another running program keeps the list; this one keeps none
};

TListAtStart ListAtStart(const TKeptListReading& found, bool keepBetweenStarts, bool keptByAnotherProgram);

// A row comes back done only when it was done and its output is still
// there; a row that was converting when the program ended waits again.
bool RestoredAsDone(TKeptRowState stored, bool outputExists);

// A change is written at once unless the list was written less than a
// second ago; then at the end of that second (during a run progress and
// ends come in every second; adding a folder of files changes the list for
// every file).
std::chrono::milliseconds WriteDelay(std::chrono::steady_clock::duration sinceLastWrite);

}  // namespace vexmora
