// The main thread's longest stall while the window shows a two-file run
// with progress and live preview pictures. A 1 ms timer in the main thread
// notes every gap between its ticks; the longest gap, less the interval, is
// how long the window could not answer. Goal: below 50 ms.
//   gui_stall_bench [SECONDS_PER_FILE]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/core/app_core.h"
#include "app/core/program_files.h"
#include "app/gui/file_adding.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/power_actions.h"
#include "app/gui/qt_event_loop.h"
#include "app/gui/vexmora_application.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using namespace vexmora;
namespace fs = std::filesystem;

class NoPowerActions : public PowerActions {
 public:
  void Request(TPowerAction) override {}
};

// The picture of a preview event, shown as the preview panel would.
void ShowPreview(QLabel& label, const TPreviewInfo& info) {
  if (info.Bitmap == nullptr || info.Bitmap->Empty()) return;
  const TBitmap& bitmap = *info.Bitmap;
  const QImage view(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
  label.setPixmap(QPixmap::fromImage(view.copy()));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  VexmoraApplication application(argc, argv);
  SetMessageRecorder([](TMessageKind, const QString&, const QString&) {});
  test::TTempDir folder;
  fs::create_directories(folder.File("program"));
  fs::create_directories(folder.File("out"));
  fs::copy_file(VEXMORA_BENCH_PROFILE_FILE, folder.File("program/VXMRA.qzt"));
  TProgramFiles files(folder.File("program"));
  if (!files.Start(false).Ok) return 1;

  test::TFlvParams params;
  params.DurationSeconds = seconds;
  const QString first = QString::fromStdString(test::WriteFlv(params, folder.File("first.flv")));
  const QString second = QString::fromStdString(test::WriteFlv(params, folder.File("second.flv")));

  QtEventLoop loop;
  TAppCore core(files.Profiles().Table(), loop);
  if (!core.LoadLibraries()) return 1;
  core.SetOutputFolder(folder.File("out"));
  core.SetThreadCount(2);
  core.SetAfterConverterDone(acNoAction);
  NoPowerActions power;
  TMainWindowSetup setup;
  setup.Core = &core;
  setup.Files = &files;
  setup.Power = &power;
  MainWindow window(setup);
  window.show();
  window.Adding().ChooseFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QStringList{first, second};
  };
  window.Adding().AddFilesDialog();

  QLabel preview;
  preview.resize(320, 240);
  preview.show();
  int previews = 0;
  core.SetPreviewPictures([&](int, const TPreviewInfo& info) {
    ShowPreview(preview, info);
    ++previews;
  });

  std::vector<qint64> gaps;
  QElapsedTimer clock;
  qint64 last = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    gaps.push_back(now - last);
    last = now;
  });
  QElapsedTimer run;
  run.start();
  clock.start();
  ticker.start();
  core.Start();
  while (core.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ticker.stop();

  std::sort(gaps.begin(), gaps.end());
  const double longestMs = gaps.empty() ? 0 : (static_cast<double>(gaps.back()) / 1e6 - 1.0);
  const double p99Ms = gaps.empty() ? 0 : static_cast<double>(gaps[gaps.size() * 99 / 100]) / 1e6 - 1.0;
  std::printf("two files of %.0f s, run %.1f s, %d preview pictures, %zu ticks\n", seconds,
              static_cast<double>(run.elapsed()) / 1000, previews, gaps.size());
  std::printf("main thread longest stall: %.1f ms (99th percentile %.1f ms); goal below 50 ms: %s\n", longestMs, p99Ms,
              longestMs < 50 ? "met" : "missed");
  return 0;
}
