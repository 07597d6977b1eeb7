#pragma once

#include <string>

namespace vexmora::test {

// Copies the FLV at `flvPath` into a Matroska file at `path` whose sound
// stream is there twice (one after the other, the same packets), so that the
// player has a sound stream to switch to. Returns `path`; throws
// std::runtime_error on library failures.
std::string WriteWithTwoSoundStreams(const std::string& flvPath, const std::string& path);

}  // namespace vexmora::test
