// Writes a sample Flash Video file (moving colour bars and a tone) with the
// same writer the tests use, so a newcomer has something to convert and the
// benchmarks have their inputs.
//   make_sample_flv FILE [SECONDS [WIDTHxHEIGHT]]   (default 5 s, 320x240)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "flvwriter/flv_writer.h"

namespace {

bool ParseSize(const std::string& text, int& width, int& height) {
  return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

constexpr const char* Usage = "usage: make_sample_flv FILE [SECONDS [WIDTHxHEIGHT]]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s", Usage);
    return 0;
  }
  vexmora::flvwriter::TFlvParams params;
  params.DurationSeconds = 5;
  // A first argument that looks like an option is a mistake, not a file name.
  bool usable = argc >= 2 && argc <= 4 && argv[1][0] != '-';
  if (usable && argc >= 3) {
    params.DurationSeconds = std::atof(argv[2]);
    usable = params.DurationSeconds > 0;
  }
  if (usable && argc == 4) usable = ParseSize(argv[3], params.Width, params.Height);
  if (!usable) {
    std::fprintf(stderr, "%s", Usage);
    return 2;
  }
  try {
    std::printf("%s\n", vexmora::flvwriter::WriteFlv(params, argv[1]).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_flv: %s\n", error.what());
    return 1;
  }
  return 0;
}
