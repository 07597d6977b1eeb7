#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Small media files the FLV fixture writer cannot make, written at test time.
namespace vexmora::test {

// MPEG-TS (90 kHz time base, stream ids shown), program 1 holding one second
// of MPEG-2 video (25 fps, 160x120, 25 frames with B-frames) and of MP2
// audio; the audio stream's only tag is language "eng".
std::string WriteTransportStream(const std::string& path);

// An uncompressed BMP picture; `pixel(x, y)` gives the colour as 0xRRGGBB.
std::string WriteBitmapFile(const std::string& path, int width, int height,
                            const std::function<uint32_t(int x, int y)>& pixel);

// A metadata-only file ("ffmetadata" format) with the given "key=value" lines.
std::string WriteMetadataFile(const std::string& path, const std::string& lines);

}  // namespace vexmora::test
