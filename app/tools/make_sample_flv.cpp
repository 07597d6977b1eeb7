// Writes a short sample Flash Video file (moving colour bars and a tone) with
// the same writer the tests use, so a newcomer has something to convert.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/fixtures/flv_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_flv FILE\n");
    return 2;
  }
  vexmora::test::TFlvParams params;
  params.DurationSeconds = 5;
  try {
    std::printf("%s\n", vexmora::test::WriteFlv(params, argv[1]).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_flv: %s\n", error.what());
    return 1;
  }
  return 0;
}
