#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Small media files the FLV fixture writer cannot make, written at test time.
namespace vexmora::test {

// MPEG-TS (90 kHz time base, stream ids shown): one second of MPEG-2 video,
// 25 fps, 160x120, tagged with language "eng" and nothing else, and one MP2
// audio stream without tags, both in program 1.
std::string WriteTransportStream(const std::string& path);

// An uncompressed BMP picture; `pixel(x, y)` gives the colour as 0xRRGGBB.
std::string WriteBitmapFile(const std::string& path, int width, int height,
                            const std::function<uint32_t(int x, int y)>& pixel);

// A metadata-only file ("ffmetadata" format) with the given "key=value" lines.
std::string WriteMetadataFile(const std::string& path, const std::string& lines);

}  // namespace vexmora::test
