// The option forms that fill maps, scales, matrices, hooks, bitstream filters
// and the statistics file name.
#include "engine/option_forms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "engine/option_values.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// Reads a C integer and skips the one character after it, whatever it is.
int ReadNumberAndSkip(const char*& text) {
  // At the end of the text the pointer stays put, so a missing number reads as 0 and further calls
  // keep returning 0.
  const int value = static_cast<int>(ReadCInteger(text));
  if (*text != '\0') ++text;
  return value;
}

}  // namespace

// "0:1" maps stream 1 of file 0 and synchronises it to itself; "0:1:0:2" synchronises it to stream
// 2 of file 0. The limit is checked first, so a refused map leaves the list as it was.
void TCustomFFmpeg::AddStreamMap(const std::string& value) {
  if (Fstream_maps.size() >= MAX_STREAM_MAPS)
    throw FFmpegException("Too many stream maps (at most 400)");
  const char* text = value.c_str();
  TStreamMapEntry entry;
  entry.FileIndex = ReadNumberAndSkip(text);
  entry.StreamIndex = ReadNumberAndSkip(text);
  // Text left after the first pair means a sync pair follows; if its second number is missing,
  // that one reads as 0.
  if (*text != '\0') {
    entry.SyncFileIndex = ReadNumberAndSkip(text);
    entry.SyncStreamIndex = ReadNumberAndSkip(text);
  } else {
    entry.SyncFileIndex = entry.FileIndex;
    entry.SyncStreamIndex = entry.StreamIndex;
  }
  Fstream_maps.push_back(entry);
}

// The output comes first: "0:1" gives OutFile 0 and InFile 1.
void TCustomFFmpeg::AddMetaDataMap(const std::string& value) {
  if (Fmeta_data_maps.size() >= MAX_META_DATA_MAPS)
    throw FFmpegException("Too many metadata maps (at most 20)");
  const char* text = value.c_str();
  TMetaDataMapEntry entry;
  entry.OutFile = ReadNumberAndSkip(text);
  entry.InFile = ReadNumberAndSkip(text);
  Fmeta_data_maps.push_back(entry);
}

// The form is "stream:scale", so "1:0.5" stores 0.5 for stream 1.
void TCustomFFmpeg::SetInputTimestampScale(const std::string& value) {
  const char* text = value.c_str();
  const long stream = ReadCInteger(text);
  // The number becomes an array index below, so both ends of the range are checked before anything
  // is stored.
  if (stream >= MAX_STREAMS || stream < 0)
    throw FFmpegException("stream index over MAX_STREAMS(" + std::to_string(MAX_STREAMS) + ")");
  if (*text != '\0') ++text;
  const double scale = std::strtod(text, nullptr);
  // The slot is the count of inputs so far, so the scale belongs to the input that gets that index
  // next. With MAX_FILES inputs there is no such slot and the scale is dropped.
  if (Fnb_input_files < MAX_FILES) Finput_files_ts_scale[Fnb_input_files][stream] = scale;
}

// 64 comma-separated coefficients; on a short text the values read so far stay.
void TCustomFFmpeg::SetQuantMatrix(const std::string& value, std::optional<TQuantMatrix>& matrix) {
  matrix = TQuantMatrix{};
  const char* text = value.c_str();
  for (int i = 0; i < 64; ++i) {
    (*matrix)[i] = static_cast<uint16_t>(std::atoi(text));
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) {
      // Only the 64th value may lack a comma after it: "1,2,3" fails at coeff 2, while text after
      // a 64th comma is ignored.
      if (i < 63)
        throw FFmpegException("Syntax error in matrix \"" + value + "\" at coeff " +
                              std::to_string(i));
      break;
    }
    text = comma + 1;
  }
}

void TCustomFFmpeg::SetIntraMatrix(const std::string& value) { SetQuantMatrix(value, Fintra_matrix); }
void TCustomFFmpeg::SetInterMatrix(const std::string& value) { SetQuantMatrix(value, Finter_matrix); }

void TCustomFFmpeg::AddVideoHook(const std::string& value) {
  const std::vector<std::string> arguments = SplitHookArguments(value);
  // A missing handler, an empty argument list and a handler that returns false all end in the same
  // error. Fusing_vhook is set only once the handler has accepted the hook.
  if (!OnAddVideoHook || arguments.empty() || !OnAddVideoHook(arguments))
    throw FFmpegException("Failed to add video hook function: " + value);
  Fusing_vhook = true;
}

// The first letter of the option name picks the list, and the next stream created of that kind
// takes the whole list over.
void TCustomFFmpeg::AddBitstreamFilter(const std::string& optionName, const std::string& value) {
  if (value.empty() || value[0] == '=') return;
  const std::string name = value.substr(0, value.find('='));
  const AVBitStreamFilter* filter = av_bsf_get_by_name(name.c_str());
  if (filter == nullptr) throw FFmpegException("Unknown bitstream filter " + TrimText(value));
  if (!optionName.empty() && optionName[0] == 'v')
    Fvideo_bitstream_filters.push_back(filter);
  else if (!optionName.empty() && optionName[0] == 'a')
    Faudio_bitstream_filters.push_back(filter);
  else
    Fsubtitle_bitstream_filters.push_back(filter);
}

// Any option name but "vstats_file" ignores the value and builds a name from the local time:
// 09:05:07 gives "vstats_090507.log" in ProgramFolder.
void TCustomFFmpeg::SetVideoStatsFile(const std::string& optionName, const std::string& value) {
  if (optionName == "vstats_file") {
    Fvstats_filename = value;
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::snprintf(stamp, sizeof(stamp), "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
  Fvstats_filename = ProgramFolder + "vstats_" + stamp + ".log";
}

// "0,100,5/101,200,-50" gives frames 0 to 100 the quantiser 5 and frames 101 to 200 the quality
// factor 0.5. An empty text gives an empty list.
std::vector<TRcOverride> ParseRcOverride(const std::string& text) {
  std::vector<TRcOverride> entries;
  const char* position = text.c_str();
  while (position != nullptr && *position != '\0') {
    int start = 0;
    int end = 0;
    int q = 0;
    // Two numbers are enough; q then keeps its 0.
    if (std::sscanf(position, "%d,%d,%d", &start, &end, &q) < 2)
      throw FFmpegException("error parsing rc_override");
    TRcOverride entry{start, end, 0, 1.0f};
    if (q > 0)
      entry.QScale = q;
    else
      entry.QualityFactor = static_cast<float>(-q) / 100.0f;
    entries.push_back(entry);
    // A "/" at the very end leaves an empty rest, which ends the loop without another entry.
    position = std::strchr(position, '/');
    if (position != nullptr) ++position;
  }
  return entries;
}

std::vector<std::string> SplitHookArguments(const std::string& value) {
  // With a "|" present, blanks stay inside the arguments: "a b|c" gives "a b" and "c".
  const char* separators = value.find('|') != std::string::npos ? "|" : " \t";
  std::vector<std::string> arguments;
  size_t position = value.find_first_not_of(separators);
  while (position != std::string::npos && arguments.size() < 255) {
    // For the last argument `end` is npos: substr then takes the rest, and the search from npos
    // finds nothing, which ends the loop.
    const size_t end = value.find_first_of(separators, position);
    arguments.push_back(value.substr(position, end - position));
    position = value.find_first_not_of(separators, end);
  }
  return arguments;
}

std::string CurrentFilterChain(const std::string& chain) {
  // The lookahead leaves the comma unread so that it can open the next match, and both parts of
  // "rotate=90,rotate=45" are converted. A value such as "PI/2" does not match and stays.
  static const std::regex degrees(R"((^|,)(\s*rotate\s*=\s*)([-+]?[0-9]+(\.[0-9]*)?)(\s*)(?=,|$))");
  return std::regex_replace(chain, degrees, "$1$2$3*PI/180$5");
}

}  // namespace vexmora
