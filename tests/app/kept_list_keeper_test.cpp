// A core's list kept in its file while the program runs and brought back at
// the next start: rows done stay done, the others convert; a clean end, a
// damaged file and a second program each do what the user expects.
#include "app/core/kept_list_keeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/text_file.h"
#include "tests/app/app_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

struct TFileMark {
  ino_t Inode = 0;
  int64_t Modified = 0;
  bool operator==(const TFileMark&) const = default;
};

TFileMark MarkOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec};
}

class KeptList : public CoreTest {
 protected:
  KeptList() { fs::create_directories(Folder.File("config")); }
  ~KeptList() override {
    Keeper.reset();
    NextCore.reset();
  }

  std::string ListFile() const { return Folder.File("config/ConversionList.json"); }

  // The keeper told of every change, as the window's listener does.
  class TForwarder : public TRecordingObserver {
   public:
    TForwarder(TAppCore& core, std::function<void()> changed)
        : TRecordingObserver(core), FChanged(std::move(changed)) {}
    void RowInserted(int row) override { TRecordingObserver::RowInserted(row), FChanged(); }
    void RowRemoved(int row) override { TRecordingObserver::RowRemoved(row), FChanged(); }
    void RowChanged(int row) override { TRecordingObserver::RowChanged(row), FChanged(); }
    void RowMoved(int from, int to) override { TRecordingObserver::RowMoved(from, to), FChanged(); }
    void ListReset() override { TRecordingObserver::ListReset(), FChanged(); }

   private:
    std::function<void()> FChanged;
  };

  void KeepCoreList() {
    Keeper = std::make_unique<TKeptListKeeper>(*Core, ListFile());
    Forwarder = std::make_unique<TForwarder>(*Core, [this] { Keeper->Changed(); });
    Core->SetObserver(Forwarder.get());
  }

  // RunToEnd for the core whose list is kept.
  void RunKeptToEnd() {
    const int before = Forwarder->CyclesOver;
    Loop.RunUntil([&] { return Forwarder->CyclesOver > before; });
  }

  // The next program's core over the same folders, with its keeper opened.
  TKeptListStart StartNextProgram(bool keepBetweenStarts) {
    Keeper.reset();  // the first program is gone (its lock with it)
    NextCore = std::make_unique<TAppCore>(Table, Loop);
    NextCore->SetOutputFolder(Folder.File("out"));
    EXPECT_TRUE(NextCore->LoadLibraries());
    NextObserver = std::make_unique<TForwarder>(*NextCore, [this] { Keeper->Changed(); });
    NextCore->SetObserver(NextObserver.get());
    Keeper = std::make_unique<TKeptListKeeper>(*NextCore, ListFile());
    return Keeper->Open(keepBetweenStarts);
  }

  TKeptList InFile() const {
    const TKeptListReading read = ReadKeptList(ListFile());
    EXPECT_EQ(read.State, TKeptListFile::Read) << read.Problem;
    return read.List;
  }

  std::unique_ptr<TKeptListKeeper> Keeper;
  std::unique_ptr<TForwarder> Forwarder;
  std::unique_ptr<TAppCore> NextCore;
  std::unique_ptr<TForwarder> NextObserver;
};

TEST_F(KeptList, EveryChangeOfTheListReachesTheFile) {
  KeepCoreList();
  ASSERT_EQ(Keeper->Open(false).Action, TListAtStart::StartEmpty);
  const std::string a = MakeFlv("a.flv");
  const std::string b = MakeFlv("b.flv");
  AddAll({a, b});
  ASSERT_TRUE(Keeper->Flush());
  TKeptList list = InFile();
  EXPECT_FALSE(list.Closed);
  ASSERT_EQ(list.Rows.size(), 2u);
  EXPECT_EQ(list.Rows[0].Entry.FileName, a);
  EXPECT_EQ(list.Rows[0].Entry.OutputFileName, "a.avi");
  EXPECT_EQ(list.Rows[0].Folder, Folder.File("out") + "/");
  EXPECT_EQ(list.Rows[1].State, TKeptRowState::Waiting);

  ASSERT_TRUE(Core->SetOutputName(1, "second.avi").Renamed());
  ASSERT_TRUE(Core->MoveUp(1));
  ASSERT_TRUE(Keeper->Flush());
  list = InFile();
  ASSERT_EQ(list.Rows.size(), 2u);
  EXPECT_EQ(list.Rows[0].Entry.FileName, b);
  EXPECT_EQ(list.Rows[0].Entry.OutputFileName, "second.avi");

  Core->RemoveRows({0});
  ASSERT_TRUE(Keeper->Flush());
  ASSERT_EQ(InFile().Rows.size(), 1u);
  Core->Clear();
  ASSERT_TRUE(Keeper->Flush());
  EXPECT_TRUE(InFile().Rows.empty());
}

// The core side of a restart after a kill: the rows done come back done
// and the next run converts only the others; the outputs of the rows done
// are not touched, and no output gets a "_1" twin.
TEST_F(KeptList, AfterAnUncleanEndTheRestoredListConvertsOnlyWhatWasNotFinished) {
  KeepCoreList();
  ASSERT_EQ(Keeper->Open(false).Action, TListAtStart::StartEmpty);
  const std::string a = MakeFlv("a.flv");
  const std::string b = MakeFlv("b.flv");
  const std::string c = MakeFlv("c.flv");
  AddAll({a, b, c});
  ASSERT_TRUE(Core->SetOutputName(2, "renamed c.avi").Renamed());
  Core->SetThreadCount(1);
  ASSERT_TRUE(Core->Start());
  Core->Pause();  // b and c wait for their turn until they are stopped
  ASSERT_TRUE(Core->StopSelected(1));
  ASSERT_TRUE(Core->StopSelected(2));
  Core->Resume();
  RunKeptToEnd();
  ASSERT_TRUE(Keeper->Flush());
  TKeptList list = InFile();
  ASSERT_EQ(list.Rows.size(), 3u);
  EXPECT_EQ(list.Rows[0].State, TKeptRowState::Done);
  EXPECT_EQ(list.Rows[1].State, TKeptRowState::Waiting);
  EXPECT_EQ(list.Rows[2].State, TKeptRowState::Waiting);
  const TFileMark aOutput = MarkOf(OutputFile("a.avi"));
  ASSERT_NE(aOutput.Inode, 0u);

  // The program ends without Close: the file stays open, as after a kill.
  const TKeptListStart start = StartNextProgram(false);
  EXPECT_EQ(start.Action, TListAtStart::Ask);
  EXPECT_EQ(start.Rows, 3u);
  EXPECT_EQ(NextCore->RowCount(), 0);
  EXPECT_TRUE(Keeper->Restore().empty());
  ASSERT_EQ(NextCore->FileRowCount(), 3);
  EXPECT_TRUE(NextCore->Row(0).Done);
  EXPECT_EQ(NextCore->Row(0)[ProgressText], "100");
  EXPECT_FALSE(NextCore->Row(1).Done);
  EXPECT_FALSE(NextCore->Row(2).Done);
  EXPECT_EQ(NextCore->Row(2)[OutputName], "renamed c.avi");
  EXPECT_EQ(NextCore->BatchProgress().Files, 3);

  ASSERT_TRUE(NextCore->Start());
  EXPECT_EQ(NextCore->BatchProgress().Files, 2);  // the run's files
  EXPECT_EQ(NextCore->Row(0)[ProgressText], "100");
  const int before = NextObserver->CyclesOver;
  Loop.RunUntil([&] { return NextObserver->CyclesOver > before; });
  EXPECT_EQ(NextObserver->Ended.count(0), 0u);  // a was not converted again
  ASSERT_EQ(NextObserver->Ended.size(), 2u);
  EXPECT_TRUE(NextObserver->Ended[1].Finished);
  EXPECT_TRUE(NextObserver->Ended[2].Finished);
  EXPECT_EQ(MarkOf(OutputFile("a.avi")), aOutput);
  EXPECT_TRUE(fs::exists(OutputFile("b.avi")));
  EXPECT_TRUE(fs::exists(OutputFile("renamed c.avi")));
  std::vector<std::string> outputs;
  for (const auto& entry : fs::directory_iterator(Folder.File("out"))) outputs.push_back(entry.path().filename().string());
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{"a.avi", "b.avi", "renamed c.avi"}));
  ASSERT_TRUE(Keeper->Flush());
  for (const TKeptRow& row : InFile().Rows) EXPECT_EQ(row.State, TKeptRowState::Done) << row.Entry.FileName;

  // Every row done: the next Start converts them all again, as ever.
  ASSERT_TRUE(NextCore->Start());
  EXPECT_EQ(NextCore->BatchProgress().Files, 3);
  Loop.RunUntil([&] { return !NextCore->Busy(); });
}

TEST_F(KeptList, ARowThatCannotComeBackIsNamedWithWhyAndTheOthersComeBack) {
  KeepCoreList();
  Keeper->Open(false);
  const std::string a = MakeFlv("a.flv");
  const std::string gone = MakeFlv("gone.flv");
  const std::string replaced = MakeFlv("replaced.flv");
  AddAll({a, gone, replaced});
  ASSERT_TRUE(Keeper->Flush());
  fs::remove(gone);
  std::ofstream(replaced, std::ios::trunc) << "no longer a video\n";

  ASSERT_EQ(StartNextProgram(false).Action, TListAtStart::Ask);
  const std::vector<std::string> failures = Keeper->Restore();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].rfind(gone, 0), 0u) << failures[0];
  EXPECT_EQ(failures[1].rfind(replaced, 0), 0u) << failures[1];
  ASSERT_EQ(NextCore->FileRowCount(), 1);
  EXPECT_EQ(NextCore->InFile(0), a);
  EXPECT_TRUE(NextObserver->Errors.empty());  // nothing shown on its own: the caller lists them once
  ASSERT_TRUE(Keeper->Flush());
  EXPECT_EQ(InFile().Rows.size(), 1u);
}

TEST_F(KeptList, ADoneRowWhoseOutputWasDeletedSinceComesBackWaiting) {
  KeepCoreList();
  Keeper->Open(false);
  AddAll({MakeFlv("a.flv")});
  ASSERT_TRUE(Core->Start());
  RunKeptToEnd();
  ASSERT_TRUE(Keeper->Flush());
  ASSERT_EQ(InFile().Rows.at(0).State, TKeptRowState::Done);
  fs::remove(OutputFile("a.avi"));

  StartNextProgram(false);
  EXPECT_TRUE(Keeper->Restore().empty());
  ASSERT_EQ(NextCore->FileRowCount(), 1);
  EXPECT_FALSE(NextCore->Row(0).Done);
}

TEST_F(KeptList, ACleanEndLeavesNoListUnlessTheUserKeepsIt) {
  KeepCoreList();
  Keeper->Open(false);
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv")});
  Keeper->Close(false);
  EXPECT_FALSE(fs::exists(ListFile()));
  EXPECT_EQ(StartNextProgram(false).Action, TListAtStart::StartEmpty);
  EXPECT_EQ(StartNextProgram(true).Action, TListAtStart::StartEmpty);

  // Kept between starts: closed, and back without a question.
  KeepCoreList();
  Keeper->Open(true);
  Keeper->Close(true);
  EXPECT_TRUE(InFile().Closed);
  ASSERT_EQ(InFile().Rows.size(), 2u);
  const TKeptListStart start = StartNextProgram(true);
  EXPECT_EQ(start.Action, TListAtStart::Restore);
  EXPECT_EQ(start.Rows, 2u);
  EXPECT_TRUE(Keeper->Restore().empty());
  EXPECT_EQ(NextCore->FileRowCount(), 2);
  ASSERT_TRUE(Keeper->Flush());
  EXPECT_FALSE(InFile().Closed);  // open again while this program runs

  // Keeping switched off since the list was kept: it does not come back,
  // now or after the user switches keeping on again.
  Keeper->Close(true);
  EXPECT_EQ(StartNextProgram(false).Action, TListAtStart::StartEmpty);
  EXPECT_EQ(StartNextProgram(true).Action, TListAtStart::StartEmpty);
}

TEST_F(KeptList, NoMeansTheListDoesNotComeBackLaterEither) {
  KeepCoreList();
  Keeper->Open(false);
  AddAll({MakeFlv("a.flv")});
  ASSERT_TRUE(Keeper->Flush());
  ASSERT_EQ(StartNextProgram(false).Action, TListAtStart::Ask);
  Keeper->Discard();
  EXPECT_EQ(NextCore->RowCount(), 0);
  EXPECT_EQ(StartNextProgram(false).Action, TListAtStart::StartEmpty);
}

TEST_F(KeptList, ADamagedFileIsSetAsideWholeAndTheListStartsEmpty) {
  const std::string bytes = std::string(R"({"format": "Vexmora conversion list", "version": 1, "rows": [{"st)") +
                            std::string(16, '\0');
  ASSERT_TRUE(ReplaceFileContent(ListFile(), bytes));
  KeepCoreList();
  const TKeptListStart start = Keeper->Open(false);
  EXPECT_EQ(start.Action, TListAtStart::SetAside);
  EXPECT_EQ(start.SetAsideAs, ListFile() + ".damaged");
  EXPECT_NE(start.Problem.find(ListFile() + " is damaged"), std::string::npos) << start.Problem;
  EXPECT_EQ(ReadFileWhole(ListFile() + ".damaged").Bytes, bytes);
  EXPECT_FALSE(fs::exists(ListFile()));

  // The list is kept afresh.
  AddAll({MakeFlv("a.flv")});
  ASSERT_TRUE(Keeper->Flush());
  EXPECT_EQ(InFile().Rows.size(), 1u);
  // A second damaged file does not replace the first copy.
  ASSERT_TRUE(ReplaceFileContent(ListFile(), "{"));
  EXPECT_EQ(StartNextProgram(false).SetAsideAs, ListFile() + ".damaged1");
  EXPECT_EQ(ReadFileWhole(ListFile() + ".damaged").Bytes, bytes);
}

TEST_F(KeptList, AFolderInTheFilesPlaceIsReportedAndNothingBreaks) {
  fs::create_directories(ListFile());
  KeepCoreList();
  const TKeptListStart start = Keeper->Open(false);
  EXPECT_EQ(start.Action, TListAtStart::SetAside);
  EXPECT_TRUE(start.SetAsideAs.empty());
  EXPECT_NE(start.Problem.find("cannot be read"), std::string::npos) << start.Problem;
  AddAll({MakeFlv("a.flv")});
  EXPECT_FALSE(Keeper->Flush());  // the folder stays; the program goes on
  EXPECT_TRUE(fs::is_directory(ListFile()));
  EXPECT_EQ(Core->FileRowCount(), 1);
}

// A second program started beside the first keeps no list: it neither asks
// for nor overwrites the list of the first.
TEST_F(KeptList, ASecondProgramKeepsNoListOfItsOwn) {
  KeepCoreList();
  Keeper->Open(false);
  AddAll({MakeFlv("a.flv")});
  ASSERT_TRUE(Keeper->Flush());
  const std::string before = ReadFileWhole(ListFile()).Bytes;

  TAppCore second(Table, Loop);
  second.SetOutputFolder(Folder.File("out"));
  ASSERT_TRUE(second.LoadLibraries());
  TKeptListKeeper secondKeeper(second, ListFile());
  EXPECT_EQ(secondKeeper.Open(true).Action, TListAtStart::NotKept);
  ASSERT_TRUE(second.AddFilesToList(MakeFlv("b.flv")).Added);
  secondKeeper.Changed();
  secondKeeper.Close(false);
  EXPECT_EQ(ReadFileWhole(ListFile()).Bytes, before);
}

TEST_F(KeptList, ARunMarksItsRowsAndLeavesTheDoneOnesOutNextTime) {
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv"), MakeFlv("c.flv")});
  Core->SetThreadCount(1);
  ASSERT_TRUE(Core->Start());
  Core->Pause();
  ASSERT_TRUE(Core->StopSelected(2));
  Core->Resume();
  RunToEnd();
  EXPECT_TRUE(Core->Row(0).Done);
  EXPECT_TRUE(Core->Row(1).Done);
  EXPECT_FALSE(Core->Row(2).Done);

  // A rename asks for the output under another name: converted again.
  ASSERT_TRUE(Core->SetOutputName(1, "b again.avi").Renamed());
  EXPECT_FALSE(Core->Row(1).Done);
  Observer->Ended.clear();
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_EQ(Observer->Ended.size(), 2u);
  EXPECT_EQ(Observer->Ended.count(0), 0u);
  EXPECT_TRUE(fs::exists(OutputFile("b again.avi")));
  EXPECT_TRUE(fs::exists(OutputFile("c.avi")));

  // With merging on every file is converted, so the merge joins them all.
  Core->SetMergeKind(MergeOutputFiles);
  Core->SetMergeOn(true);
  Observer->Ended.clear();
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_EQ(Observer->Ended.size(), 3u);
}

}  // namespace
}  // namespace vexmora::test
