// Builds the delivered profile file VXMRA.qzt from its readable source.
// Usage: make_profile_file <source.ini> <output.qzt>

#include <cstdio>
#include <exception>

#include "profiles/profile_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source.ini> <output.qzt>\n", argv[0]);
    return 2;
  }
  try {
    const auto groups = vexmora::ReadProfileSource(argv[1]);
    if (!vexmora::WriteProfileFile(groups, argv[2])) {
      std::fprintf(stderr, "make_profile_file: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_profile_file: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
