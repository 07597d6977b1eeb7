#pragma once

// Keeps a core's conversion list in its list file (app/core/kept_list.h)
// while the program runs, and brings it back at the next start. The view
// tells it of every change of the list; it writes in a thread of its own,
// at most once a second, so neither a slow disk nor a long list holds up
// the window. One running program keeps the list at a time: another one
// started beside it keeps none.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/core/kept_list.h"
#include "platform/background_writer.h"

namespace vexmora {

class TAppCore;

struct TKeptListStart {
  TListAtStart Action = TListAtStart::StartEmpty;
  std::size_t Rows = 0;    // rows that may come back
  std::string SetAsideAs;  // where a damaged file went; empty when it could not be copied
  std::string Problem;     // why it was set aside, naming the file
};

// The core's file rows as the list file holds them.
TKeptList KeptListOf(const TAppCore& core, bool closed);

class TKeptListKeeper {
 public:
  // The core must outlive the keeper.
  TKeptListKeeper(TAppCore& core, std::string listFile);
  // The file holds the last list handed over; it stays open (an end that
  // is not Close looks unclean to the next start).
  ~TKeptListKeeper();
  TKeptListKeeper(const TKeptListKeeper&) = delete;
  TKeptListKeeper& operator=(const TKeptListKeeper&) = delete;

  const std::string& ListFile() const { return FListFile; }

  // At start, with the list still empty: reads the file and decides. A
  // damaged file is set aside at once. Changes are written from then on,
  // except after Ask, until the answer (Restore or Discard).
  TKeptListStart Open(bool keepBetweenStarts);
  // The rows Open read come back at the end of the list; for each file
  // that cannot, its path and why.
  std::vector<std::string> Restore();
  // The user does not want them back: the file goes at once.
  void Discard();

  // The list or one of its rows changed.
  void Changed();

  // A clean end: with the list kept between starts the file stays, closed;
  // otherwise it goes. Nothing is written afterwards.
  void Close(bool keepBetweenStarts);
  // Writes a change still waiting for its second now, and waits until the
  // file holds it; false when that write failed.
  bool Flush();

 private:
  void Write();

  TAppCore& FCore;
  const std::string FListFile;
  int FLock = -1;  // held while this program keeps the list
  bool FKeeping = false;  // opened, and not kept by another program
  bool FWriting = false;
  bool FChangeWaits = false;  // a change came while nothing was written
  bool FWriteArmed = false;
  std::chrono::steady_clock::time_point FLastWrite{};
  std::string FLastText;
  std::vector<TKeptRow> FFound;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  TBackgroundWriter FWriter;
};

}  // namespace vexmora
