#include <cstdio>

#include "app/library_report.h"
#include "medialib/loader.h"

int main() {
  std::printf("Vexmora %s\n%s", VEXMORA_VERSION, vexmora::LibraryReport().c_str());
  return vexmora::TFFmpegLoader::Instance().Loaded(vexmora::ConverterLibraries) ? 0 : 1;
}
