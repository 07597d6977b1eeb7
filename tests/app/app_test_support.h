#pragma once

// A conversion list over the delivered profiles, with an output folder, small
// FLV inputs made at test time, and a view and system side that only record.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/app_core.h"
#include "app/core/plain_event_loop.h"
#include "profiles/profile_store.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {

// Records what the core tells its view, and keeps a copy of the rows the way
// a view does: by applying each row notice as it comes. Every copied row
// carries a mark, so a test can follow one row (a view's selection) through
// moves, inserts and removals.
class TRecordingObserver : public TCoreObserver {
 public:
  explicit TRecordingObserver(TAppCore& core);

  void RowInserted(int row) override;
  void RowRemoved(int row) override;
  void RowChanged(int row) override;
  void RowMoved(int from, int to) override;
  void ListReset() override;
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
  void TaskEnded(int row, const TTerminateInfo& info) override;
  void MergeEnded(const TTerminateInfo& info) override { MergeNotices.push_back(info); }
  void EndOfRunNotice(const std::vector<std::string>& finished, const std::string& text) override;
  void RunCycleOver() override { ++CyclesOver; }
  void OutputPlaced(int /*row*/, const TPlacement& placement) override { Placements.push_back(placement); }
  void MergeLeavesOut(const std::vector<std::pair<std::string, std::string>>& files) override {
    for (const auto& [file, reason] : files) LeftOut.push_back(file + " | " + reason);
  }

  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
  std::map<int, TTerminateInfo> Ended;  // by row
  std::vector<TTerminateInfo> MergeNotices;
  std::vector<TPlacement> Placements;
  std::vector<std::string> LeftOut;
  std::vector<std::vector<std::string>> FinishedLists;
  std::vector<std::string> NoticeTexts;
  int CyclesOver = 0;
  int MostRunning = 0;  // tasks converting at once, seen at every progress report

  struct TViewRow {
    TListRow Cells;
    int Mark = 0;
  };
  std::vector<TViewRow> View;
  int Resets = 0;
  // The view's row with this mark; -1 when it is gone.
  int RowOfMark(int mark) const;
  // Expects the view to show exactly the core's rows.
  void ExpectViewMatches() const;

 private:
  void SampleRunning();
  void CopyRow(int row);

  TAppCore& FCore;
  int FNextMark = 1;
};

// Records the after-conversion actions instead of performing them.
class TRecordingActions : public TAfterConversionActions {
 public:
  void OpenFolder(const std::string& folder) override { Calls.push_back("open " + folder); }
  void ExitProgram() override { Calls.push_back("exit"); }
  void PowerOff() override { Calls.push_back("power off"); }
  void Hibernate() override { Calls.push_back("hibernate"); }
  void StandBy() override { Calls.push_back("stand by"); }

  std::vector<std::string> Calls;
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest();
  ~CoreTest() override;

  // A 160x120 FLV1 + MP3 file of `seconds` in the input folder.
  std::string MakeFlv(const std::string& name, double seconds = 1.0);
  // A short PCM WAV file: a media file that is no Flash Video.
  std::string MakeWav(const std::string& name);
  std::string OutputFile(const std::string& name) const { return Folder.File("out/" + name); }
  // Names in the output folder starting with the temporary prefix.
  std::vector<std::string> Temporaries() const;
  // Serves the core until its run and all steps after it are over.
  void RunToEnd();
  // Adds files and expects each to be listed.
  void AddAll(const std::vector<std::string>& files);
  // The file's duration in seconds as the probe reads it; -1 when it cannot be opened.
  static double DurationOf(const std::string& file);
  // The first delivered profile writing this output type, as (group, profile).
  std::pair<int32_t, int32_t> ProfileOfType(const std::string& type) const;

  TTempDir Folder;
  TProfileStore Store;
  TProfileTable Table;  // the delivered profiles; tests may add cells
  TPlainEventLoop Loop;
  std::unique_ptr<TAppCore> Core;
  std::unique_ptr<TRecordingObserver> Observer;
  TRecordingActions Actions;
};

}  // namespace vexmora::test
