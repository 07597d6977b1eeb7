#include "app/core/kept_list_keeper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/core/app_core.h"
#include "platform/text_file.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

void RemoveFile(const std::string& fileName) {
  std::error_code error;
  fs::remove(fileName, error);
}

}  // namespace

TKeptList KeptListOf(const TAppCore& core, bool closed) {
  TKeptList list;
  list.Closed = closed;
  for (int row = 0; row < core.FileRowCount(); ++row) {
    const TKeptRowState state = core.Row(row).Done       ? TKeptRowState::Done
                                : core.RowConverting(row) ? TKeptRowState::Running
                                                          : TKeptRowState::Waiting;
    list.Rows.push_back({core.Entry(row), core.OutFolder(row), state});
  }
  return list;
}

TKeptListKeeper::TKeptListKeeper(TAppCore& core, std::string listFile)
    : FCore(core), FListFile(std::move(listFile)), FWriter(FListFile) {}

TKeptListKeeper::~TKeptListKeeper() {
  FAlive.reset();
  // The next program takes the list only once it is written.
  FWriter.Flush();
  if (FLock >= 0) close(FLock);
}

TKeptListStart TKeptListKeeper::Open(bool keepBetweenStarts) {
  // The lock stays with this program; the system drops it when the program
  // ends, however it ends.
  FLock = open((FListFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const bool keptByAnother = FLock >= 0 && flock(FLock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const TKeptListReading found = ReadKeptList(FListFile);
  TKeptListStart start;
  start.Action = ListAtStart(found, keepBetweenStarts, keptByAnother);
  FKeeping = start.Action != TListAtStart::NotKept;
  switch (start.Action) {
    case TListAtStart::NotKept:
      return start;
    case TListAtStart::SetAside:
      start.Problem = found.Problem;
      if (found.State == TKeptListFile::Damaged) {
        start.SetAsideAs = KeepDamagedCopy(FListFile, found.Bytes);
        if (!start.SetAsideAs.empty()) RemoveFile(FListFile);
      }
      break;
    case TListAtStart::StartEmpty:
      // A list of an earlier clean end must not come back later, when the
      // user has chosen to keep lists since.
      if (found.State == TKeptListFile::Read && !found.List.Rows.empty()) RemoveFile(FListFile);
      break;
    case TListAtStart::Ask:
    case TListAtStart::Restore:
      FFound = found.List.Rows;
      start.Rows = FFound.size();
      return start;  // nothing is written before the answer
  }
  FWriting = true;
  return start;
}

std::vector<std::string> TKeptListKeeper::Restore() {
  std::vector<std::string> failures;
  for (const TKeptRow& row : std::exchange(FFound, {})) {
    std::error_code error;
    const bool outputThere = fs::is_regular_file(fs::path(row.Folder) / row.Entry.OutputFileName, error);
    const std::string failure = FCore.RestoreRow(row.Entry, row.Folder, RestoredAsDone(row.State, outputThere));
    if (!failure.empty()) failures.push_back(failure);
  }
  // Written once the whole list is back: a program ended halfway through
  // leaves the file as it was.
  FWriting = FKeeping;
  Changed();
  return failures;
}

void TKeptListKeeper::Discard() {
  FFound.clear();
  if (!FKeeping) return;
  RemoveFile(FListFile);
  FWriting = true;
  if (FChangeWaits) Changed();
}

void TKeptListKeeper::Changed() {
  if (!FWriting) {
    FChangeWaits = true;
    return;
  }
  if (FWriteArmed) return;
  FWriteArmed = true;
  FCore.EventLoop().SingleShot(WriteDelay(std::chrono::steady_clock::now() - FLastWrite),
                               [this, alive = std::weak_ptr<int>(FAlive)] {
                                 if (!alive.lock()) return;
                                 FWriteArmed = false;
                                 Write();
                               });
}

void TKeptListKeeper::Write() {
  if (!FWriting) return;
  std::string text = KeptListText(KeptListOf(FCore, false));
  if (text == FLastText) return;
  FLastText = text;
  FLastWrite = std::chrono::steady_clock::now();
  FWriter.Write(std::move(text));
}

void TKeptListKeeper::Close(bool keepBetweenStarts) {
  if (!FKeeping) return;
  FKeeping = false;
  FWriting = false;
  if (keepBetweenStarts) {
    FWriter.Write(KeptListText(KeptListOf(FCore, true)));
    FWriter.Flush();
  } else {
    FWriter.Flush();
    RemoveFile(FListFile);
  }
}

bool TKeptListKeeper::Flush() {
  if (FWriteArmed) Write();
  return FWriter.Flush();
}

}  // namespace vexmora
