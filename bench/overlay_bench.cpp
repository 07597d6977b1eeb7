// Converts one file through the conversion component with or without the
// overlay hook (a 100x100 picture at alpha 128 and a line of text), so the
// script can time the hook's overhead.
//   overlay_bench plain|overlay IN OUT
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "component/task_runner.h"
#include "component/overlay_drawing.h"

using namespace vexmora;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: overlay_bench plain|overlay IN OUT\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  const bool overlay = std::string(argv[1]) == "overlay";

  TFFmpegVCL component;
  if (!component.LoadAVLib("")) return 1;
  component.Verbose = -1;
  TBitmap picture(100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>(x + y);
  component.OnCustomHook = OverlayHookHandler();
  if (component.AddTask(argv[2], std::string()) != 0) return 1;
  std::string options = "vcodec=libx264\nb=800000\nacodec=aac\nab=128000";
  if (overlay) options += "\nHook=1";
  if (!component.SetOutputFile(0, argv[3], options)) {
    std::fprintf(stderr, "%s\n", component.LastErrMsg().c_str());
    return 1;
  }
  TFFmpeg& task = component.GetTask(0);
  task.AddImgEnabled = -1;
  task.FBitmapImg = &picture;
  task.AddImageLeft = task.AddImageTop = 20;
  task.AlphaBlendValue = 128;
  task.TransparentColor = 0x00FFFFFF;
  task.AddTxetEnabled = -1;
  task.AddTxet = "Converted with Vexmora";
  task.AddTextLeft = 20;
  task.AddTextTop = 300;
  task.AddTextFontDalogName = "DejaVu Sans";
  task.AddTextFontDalogSize = 18;
  task.AddTextFontDalogColor = 0x00FFFFFF;
  bool failed = false;
  component.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) { failed = failed || info.Exception; };
  component.Start(0);
  return failed ? 1 : 0;
}
