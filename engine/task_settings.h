/*
 * Holds everything a task can be told, as plain values that each start from a usable default. The
 * run reads these fields while it works: its main loop picks the next input, repairs timestamps
 * and decides when to stop by them. Several defaults mean "not set" or "no limit" rather than a
 * real amount, so a new default has to be checked against the code that tests for it. The small
 * map and hook types compare by value.
 */
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "medialib/ffmpeg.h"

namespace vexmora {

// Sizes the per-file tables, here and in TRun, which are indexed by the file index directly, so
// that index has to stay below this.
inline constexpr int MAX_FILES = 20;
// FixTimestamps looks up a scale only for stream indexes below this; a stream numbered 20 or
// higher keeps its times unscaled.
inline constexpr int MAX_STREAMS = 20;
inline constexpr int MAX_STREAM_MAPS = 400;
inline constexpr int MAX_META_DATA_MAPS = 20;

// Preview steps run for encoded pictures.
enum TPostHook { phPreview, phBitmap, phHBITMAP };

// A set kept as one bit per hook: phPreview is 1, phBitmap 2 and phHBITMAP 4, so {phPreview,
// phHBITMAP} is stored as 5. Naming a hook twice changes nothing.
class TPostHooks {
 public:
  constexpr TPostHooks() = default;
  constexpr TPostHooks(std::initializer_list<TPostHook> hooks) {
    for (TPostHook hook : hooks) FBits |= 1u << hook;
  }
  constexpr bool Contains(TPostHook hook) const { return (FBits & (1u << hook)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(TPostHook hook) { FBits |= 1u << hook; }
  constexpr void Exclude(TPostHook hook) { FBits &= ~(1u << hook); }
  constexpr bool operator==(const TPostHooks&) const = default;

 private:
  unsigned FBits = 0;
};

struct TStreamMapEntry {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SyncFileIndex = 0;
  int SyncStreamIndex = 0;
  bool operator==(const TStreamMapEntry&) const = default;
};

struct TMetaDataMapEntry {
  int OutFile = 0;
  int InFile = 0;
  bool operator==(const TMetaDataMapEntry&) const = default;
};

using TQuantMatrix = std::array<uint16_t, 64>;

// The settings of one engine task with their defaults. Assigning a fresh
// value restores every default at once.
struct TTaskSettings {
  std::string Flast_asked_format;
  int Fframe_width = 0;
  int Fframe_height = 0;
  float Fframe_aspect_ratio = 0;
  // The aspect was given for the output, not taken from an input.
  bool AspectRatioGiven = false;
  int Fframe_pix_fmt = -1;
  int Faudio_sample_fmt = -1;
  int Fframe_padtop = 0;
  int Fframe_padbottom = 0;
  int Fframe_padleft = 0;
  int Fframe_padright = 0;
  std::array<int, 3> Fpadcolor{16, 128, 128};
  int Fframe_topBand = 0;
  int Fframe_bottomBand = 0;
  int Fframe_leftBand = 0;
  int Fframe_rightBand = 0;
  // Indexed by the codec type, which FFmpeg numbers video 0, audio 1, data 2, subtitle 3. The loop
  // ends as soon as one output stream reaches its entry.
  std::array<int, 4> Fmax_frames{INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  AVRational Fframe_rate{0, 0};
  float Fvideo_qscale = 0;
  std::optional<TQuantMatrix> Fintra_matrix;
  std::optional<TQuantMatrix> Finter_matrix;
  std::string Fvideo_rc_override_string;
  bool Fvideo_disable = false;
  int Fvideo_discard = 0;
  std::string Fvideo_codec_name;
  uint32_t Fvideo_codec_tag = 0;
  std::string Fvideo_language;
  bool Fsame_quality = false;
  bool Fdo_deinterlace = false;
  int Ftop_field_first = -1;
  int Fme_threshold = 0;
  int Fintra_dc_precision = 8;
  bool Floop_input = false;
  int Floop_output = -1;
  bool Fqp_hist = false;
  std::string Fvfilters;
  bool FEnableFilter = false;
  bool Fintra_only = false;
  int Faudio_sample_rate = 44100;
  int64_t Fchannel_layout = 0;
  float Faudio_qscale = -99999.0f;
  bool Faudio_disable = false;
  int Faudio_channels = 2;
  std::string Faudio_codec_name;
  uint32_t Faudio_codec_tag = 0;
  std::string Faudio_language;
  bool Fsubtitle_disable = false;
  std::string Fsubtitle_codec_name;
  std::string Fsubtitle_language;
  uint32_t Fsubtitle_codec_tag = 0;
  float Fmux_preload = 0.5f;
  float Fmux_max_delay = 0.7f;
  // In microseconds; the next field is the same limit in seconds, about 9.22e12 by default.
  // ReachedLimits tests the one in seconds, so the two have to change together.
  int64_t Frecording_time = INT64_MAX;
  double Frecording_time_f = static_cast<double>(INT64_MAX) / 1000000.0;
  int64_t Fstart_time = 0;
  int64_t Frec_timestamp = 0;
  int64_t Finput_ts_offset = 0;
  std::vector<std::pair<std::string, std::string>> Fmetadata;
  bool Fdo_hex_dump = false;
  bool Fdo_pkt_dump = false;
  bool Fdo_psnr = false;
  int Fdo_pass = 0;
  std::string Fpass_logfilename_prefix;
  bool Faudio_stream_copy = false;
  bool Fvideo_stream_copy = false;
  bool Fsubtitle_stream_copy = false;
  int Fvideo_sync_method = -1;
  int Faudio_sync_method = 0;
  float Faudio_drift_threshold = 0.1f;
  // Leaves jumps in the input's times as they are; the file's offset and scale still apply.
  bool Fcopy_ts = false;
  bool Fopt_shortest = false;
  int Fvideo_global_header = 0;
  std::string Fvstats_filename;
  int Fopt_programid = 0;
  bool Fcopy_initial_nonkeyframes = false;
  bool Frate_emu = false;
  int Fvideo_channel = 0;
  std::string Fvideo_standard;
  int Faudio_volume = 256;
  bool Fexit_on_error = false;
  bool Fusing_vhook = false;
  int Fverbose = 1;
  int Fthread_count = 1;
  // Picks the next input by the lowest input time instead of the lowest output time.
  bool Finput_sync = false;
  // In bytes, 0 for no limit; measured by the write position of the first output file.
  int64_t Flimit_filesize = 0;
  bool Fforce_fps = false;
  bool Fpgmyuv_compatibility_hack = false;
  // In seconds: 10 lets a time stray 10,000,000 microseconds before it counts as a jump or as
  // lying outside its file.
  float Fdts_delta_threshold = 10;
  int Fsws_flags = SWS_BICUBIC;
  std::vector<const AVBitStreamFilter*> Fvideo_bitstream_filters;
  std::vector<const AVBitStreamFilter*> Faudio_bitstream_filters;
  std::vector<const AVBitStreamFilter*> Fsubtitle_bitstream_filters;
  int Fbit_buffer_size = 262144;
  TPostHooks FPostHooks;
  bool FJoinMode = false;
  // Measures the recording time by the output stream furthest ahead. With streams at 9.5 and 10.2
  // seconds and a limit of 10, the run stops when this is set and goes on when it is not.
  bool FMaxRecordingTime = false;
  int64_t FTotalOutputDuration = -1;
  int64_t ReportInterval = 500000;
  int64_t PreviewInterval = 100000;
  // Threads for each codec that the owner grants this task for its run, as
  // its share of the processors among the tasks running with it (see
  // engine/codec_threads.h); none: one thread. The task's own thread count,
  // when it has one, goes first.
  std::optional<int> GrantedCodecThreads;

  // Stream and metadata maps, per-input timestamp scales.
  std::vector<TStreamMapEntry> Fstream_maps;
  std::vector<TMetaDataMapEntry> Fmeta_data_maps;
  // By file, then stream. Zero means no scaling; otherwise both packet times are multiplied after
  // the offset is added, so 2 turns 900 into 1800.
  std::array<std::array<double, MAX_STREAMS>, MAX_FILES> Finput_files_ts_scale{};

};

}  // namespace vexmora
