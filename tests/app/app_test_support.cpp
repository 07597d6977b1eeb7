#include "tests/app/app_test_support.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "probe/av_probe.h"
#include "profiles/profile_options.h"
#include "profiles/output_names.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {

namespace fs = std::filesystem;

void TRecordingObserver::SampleRunning() {
  MostRunning = std::max(MostRunning, FCore.RunningTaskCount());
}

TRecordingObserver::TRecordingObserver(TAppCore& core) : FCore(core) { ListReset(); }

void TRecordingObserver::RowInserted(int row) {
  ASSERT_GE(row, 0);
  ASSERT_LE(row, static_cast<int>(View.size()));
  View.insert(View.begin() + row, TViewRow{{}, FNextMark++});
  CopyRow(row);
}

void TRecordingObserver::RowRemoved(int row) {
  ASSERT_GE(row, 0);
  ASSERT_LT(row, static_cast<int>(View.size()));
  View.erase(View.begin() + row);
}

void TRecordingObserver::RowChanged(int row) {
  CopyRow(row);
  if (FCore.Converting()) SampleRunning();
}

void TRecordingObserver::RowMoved(int from, int to) {
  ASSERT_GE(std::min(from, to), 0);
  ASSERT_LT(std::max(from, to), static_cast<int>(View.size()));
  TViewRow moved = View[static_cast<std::size_t>(from)];
  View.erase(View.begin() + from);
  View.insert(View.begin() + to, moved);
}

void TRecordingObserver::ListReset() {
  ++Resets;
  View.clear();
  for (int row = 0; row < FCore.RowCount(); ++row) View.push_back({FCore.Row(row), FNextMark++});
}

void TRecordingObserver::CopyRow(int row) {
  ASSERT_GE(row, 0);
  ASSERT_LT(row, static_cast<int>(View.size()));
  ASSERT_LT(row, FCore.RowCount());
  View[static_cast<std::size_t>(row)].Cells = FCore.Row(row);
}

int TRecordingObserver::RowOfMark(int mark) const {
  for (std::size_t row = 0; row < View.size(); ++row)
    if (View[row].Mark == mark) return static_cast<int>(row);
  return -1;
}

void TRecordingObserver::ExpectViewMatches() const {
  ASSERT_EQ(static_cast<int>(View.size()), FCore.RowCount());
  for (int row = 0; row < FCore.RowCount(); ++row) {
    const TListRow& shown = View[static_cast<std::size_t>(row)].Cells;
    EXPECT_EQ(shown.Caption, FCore.Row(row).Caption) << "row " << row;
    EXPECT_EQ(shown.SubItems, FCore.Row(row).SubItems) << "row " << row;
    EXPECT_EQ(shown.Note, FCore.Row(row).Note) << "row " << row;
  }
}

void TRecordingObserver::TaskEnded(int row, const TTerminateInfo& info) {
  SampleRunning();
  Ended[row] = info;
}

void TRecordingObserver::EndOfRunNotice(const std::vector<std::string>& finished, const std::string& text) {
  FinishedLists.push_back(finished);
  NoticeTexts.push_back(text);
}

CoreTest::CoreTest() {
  Store.Load(VEXMORA_TEST_PROFILE_FILE);
  Table = Store.Table();
  Core = std::make_unique<TAppCore>(Table, Loop);
  Observer = std::make_unique<TRecordingObserver>(*Core);
  Core->SetObserver(Observer.get());
  Core->SetAfterConversionActions(&Actions);
  Core->SetTimings({std::chrono::milliseconds(20), std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
  fs::create_directories(Folder.File("out"));
  fs::create_directories(Folder.File("in"));
  Core->SetOutputFolder(Folder.File("out"));
  if (!Core->LoadLibraries()) ADD_FAILURE() << Core->LastErrMsg();
}

CoreTest::~CoreTest() {
  Core.reset();  // before the folder goes
}

std::string CoreTest::MakeFlv(const std::string& name, double seconds) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = seconds;
  return WriteFlv(params, Folder.File("in/" + name));
}

std::string CoreTest::MakeWav(const std::string& name) {
  const std::string path = Folder.File("in/" + name);
  std::ofstream file(path, std::ios::binary);
  const uint32_t rate = 8000;
  const uint32_t samples = rate / 2;
  auto put32 = [&](uint32_t value) { file.write(reinterpret_cast<const char*>(&value), 4); };
  auto put16 = [&](uint16_t value) { file.write(reinterpret_cast<const char*>(&value), 2); };
  file << "RIFF";
  put32(36 + samples * 2);
  file << "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  file << "data";
  put32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) put16(static_cast<uint16_t>((i % 40) * 800));
  return path;
}

std::vector<std::string> CoreTest::Temporaries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder.File("out"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(TemporaryOutputPrefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void CoreTest::RunToEnd() {
  const int before = Observer->CyclesOver;
  Loop.RunUntil([&] { return Observer->CyclesOver > before; });
}

void CoreTest::AddAll(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const TAddResult result = Core->AddFilesToList(file);
    EXPECT_TRUE(result.Added) << file << ": " << result.Reason;
  }
}

std::pair<int32_t, int32_t> CoreTest::ProfileOfType(const std::string& type) const {
  for (int32_t group = 0; group < Table.ColumnCount(); ++group)
    for (int32_t profile = 0; !Table.Cell(group, profile).empty(); ++profile)
      if (ParseProfileOptions(Table.Cell(group, profile)).Formats == type) return {group, profile};
  ADD_FAILURE() << "no delivered profile writes " << type;
  return {0, 0};
}

double CoreTest::DurationOf(const std::string& file) {
  TAVProbe probe;
  if (!probe.LoadFile(file)) return -1;
  return static_cast<double>(probe.GetFileStreamInfo().Duration) / 1e6;
}

}  // namespace vexmora::test
