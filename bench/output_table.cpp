// Converts flash-and-beep files through the delivered profiles and prints
// what a player, a device and an editor find in each output: lip sync at the
// first and the last flash against the input's own, key frames and seeking,
// H.264 profile and level, index position, frame rate, pixel shape, disc
// buffers, the FLV key-frame index and the writer tag.
//   output_table FOLDER [SECONDS]   (default 60)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "profiles/profile_options.h"
#include "profiles/profile_store.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/media_readback.h"
#include "tests/fixtures/profile_conversion.h"

using namespace vexmora;
using namespace vexmora::test;

namespace {

namespace fs = std::filesystem;

struct TRow {
  const char* Profile;
  const char* Input;  // "early": the sound starts 50 ms before the picture; "late": 0.52 s after; "h264"
};

const TRow Rows[] = {
    {"MP4 - H.264 Video", "early"},
    {"MP4 - H.264 Video", "h264"},
    {"MP4 - H.264 Video", "late"},
    {"MP4 - MPEG-4 Video", "early"},
    {"MOV - QuickTime H.264 Video", "early"},
    {"MKV - Matroska H.264 Video", "early"},
    {"FLV - Flash Video", "early"},
    {"FLV - Flash Video H.264", "early"},
    {"AVI - DivX Video", "early"},
    {"AVI - DivX Video", "late"},
    {"AVI - H.264 Video", "early"},
    {"WMV - Windows Media Video", "early"},
    {"3GP - H.263 (176x144)", "early"},
    {"3GP - MPEG-4 (320x240)", "early"},
    {"iPod Video - MPEG-4 (320x240)", "early"},
    {"iPod Video - H.264 (320x240)", "early"},
    {"iPhone - H.264 (480x320)", "early"},
    {"Apple TV - H.264 (640x480)", "early"},
    {"PSP - MPEG-4 (320x240)", "early"},
    {"PSP - H.264 (320x240)", "early"},
    {"VCD - Video CD", "early"},
    {"SVCD - Super Video CD", "early"},
    {"DVD - DVD Video", "early"},
    {"VOB - DVD Video Object", "early"},
};

std::string ProfileCell(const TProfileStore& store, const std::string& title) {
  const auto& groups = store.LoadedGroups();
  for (size_t g = 0; g < groups.size(); ++g)
    for (int32_t row = 0; row < groups[g].KeyCount - 1; ++row) {
      const std::string cell = store.Table().Cell(static_cast<int32_t>(g), row);
      if (SplitProfileCell(cell).Key == title) return cell;
    }
  return {};
}

// A flash-and-beep input at the profile's own frame rate (25 when it keeps
// the input's), so that every flash falls on a picture of the output.
std::string Input(const std::string& folder, const std::string& kind, const std::string& rate, double seconds) {
  const std::string path = folder + "/" + kind + "_" + (rate.empty() ? "25" : rate) + ".flv";
  if (fs::exists(path)) return path;
  TFlvParams params;
  params.Picture = TFlvPicture::Flashes;
  params.Sound = TFlvSound::Beeps;
  params.DurationSeconds = seconds;
  if (rate == "29.97") {
    params.FrameRateNum = 30000;
    params.FrameRateDen = 1001;
  } else if (!rate.empty()) {
    params.FrameRateNum = std::stoi(rate);
  }
  params.GopSize = 250;
  if (kind == "h264") {
    params.VideoCodec = TFlvVideoCodec::H264;
    params.AudioCodec = TFlvAudioCodec::Aac;
  } else if (kind == "late") {
    params.AudioStartSeconds = 0.52;
  } else {
    params.VideoStartSeconds = 0.05;
  }
  return WriteFlv(params, path);
}

std::string Milliseconds(const std::vector<double>& offsets, const std::vector<double>& own, bool last) {
  if (offsets.empty() || own.empty()) return "   -  ";
  const double difference = (last ? offsets.back() - own.back() : offsets.front() - own.front()) * 1000;
  char text[16];
  std::snprintf(text, sizeof(text), "%+6.1f", difference);
  return text;
}

std::string Rate(AVRational rate) {
  return rate.den == 0 ? "-" : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string H264Text(const std::string& file) {
  const TH264Info info = ReadH264Info(file);
  if (!info.Found) return "-";
  const char* name = info.ProfileIdc == 66 ? (info.Constrained ? "CBaseline" : "Baseline")
                     : info.ProfileIdc == 77 ? "Main"
                     : info.ProfileIdc == 100 ? "High"
                                              : "other";
  char text[64];
  std::snprintf(text, sizeof(text), "%s %d.%d %s B=%s refs=%d", name, info.LevelIdc / 10, info.LevelIdc % 10,
                info.Cabac ? "CABAC" : "CAVLC", info.BPictures > 0 ? "yes" : "no", info.RefFrames);
  return text;
}

std::string FastStart(const std::string& file) {
  const auto boxes = TopLevelBoxes(file);
  int moov = -1, mdat = -1;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i] == "moov" && moov < 0) moov = static_cast<int>(i);
    if (boxes[i] == "mdat" && mdat < 0) mdat = static_cast<int>(i);
  }
  if (moov < 0 || mdat < 0) return "-";
  return moov < mdat ? "yes" : "NO";
}

std::string Buffers(const std::string& file) {
  const TProgramStreamBuffers buffers = ReadProgramStreamBuffers(file);
  if (buffers.StreamBounds.empty()) return "-";
  std::string text = "VBV " + std::to_string(buffers.VideoBufferBits / 8192) + "KB";
  for (const auto& [id, bytes] : buffers.StreamBounds) {
    char entry[32];
    std::snprintf(entry, sizeof(entry), " %02X:%dKB", id, bytes / 1024);
    text += entry;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: output_table FOLDER [SECONDS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const double seconds = argc == 3 ? std::atof(argv[2]) : 60.0;
  fs::create_directories(folder);
  TProfileStore store;
  store.Load(VEXMORA_BENCH_PROFILE_FILE);

  std::printf("%-30s %-5s | %-18s | %-15s | %-30s | %-4s | %-11s | %-5s | %s\n", "profile", "input",
              "A/V ms start/end", "key frames", "H.264", "fast", "rate", "SAR", "other");
  for (const TRow& row : Rows) {
    const std::string cell = ProfileCell(store, row.Profile);
    const std::string rate = cell.empty() ? "" : ParseProfileOptions(cell).V_FrameRate;
    const std::string input = Input(folder, row.Input, rate, seconds);
    const TProfileConversion run =
        ConvertWithProfile(store, row.Profile, input, folder + "/" + row.Profile + "_" + row.Input);
    if (!run.Converted) {
      std::printf("%-30s %-5s | failed: %s\n", row.Profile, row.Input, run.Failure.c_str());
      continue;
    }
    const std::vector<double> own = SyncOffsets(ReadSyncMarks(input));
    const std::vector<double> offsets = SyncOffsets(ReadSyncMarks(run.Output));
    const TKeyFrames keys = CheckKeyFrames(run.Output);
    const TVideoShape shape = ReadVideoShape(run.Output);
    std::string other = Buffers(run.Output);
    const std::vector<double> repeated = RepeatedAudioTimes(run.Output);
    if (!repeated.empty()) other += " repeated-audio-times=" + std::to_string(repeated.size());
    const TFlvKeyFrameIndex index = ReadFlvKeyFrameIndex(run.Output);
    if (index.Found) other += " flv-index=" + std::to_string(index.Times.size());
    const auto tags = ReadTags(run.Output);
    if (tags.count("encoder") != 0) other += " encoder=\"" + tags.at("encoder") + "\"";
    if (!run.Warnings.empty()) other += " warnings=" + std::to_string(run.Warnings.size()) + " (" + run.Warnings[0] + ")";
    char keyText[40];
    std::snprintf(keyText, sizeof(keyText), "%d, %d no IDR, %d err", keys.Count, keys.WithoutIdr, keys.DecodeErrors);
    std::printf("%-30s %-5s | %s / %s (%zu) | %-15s | %-30s | %-4s | %-11s | %d:%d | %s\n", row.Profile, row.Input,
                Milliseconds(offsets, own, false).c_str(), Milliseconds(offsets, own, true).c_str(), offsets.size(),
                keyText, H264Text(run.Output).c_str(), FastStart(run.Output).c_str(), Rate(shape.FrameRate).c_str(),
                shape.SampleAspect.num, shape.SampleAspect.den, other.c_str());
    std::fflush(stdout);
  }
  return 0;
}
