#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"

namespace vexmora {

// One opened input file of a run.
struct TAVInputFile {
  int eof_reached = 0;
  int ist_index = 0;  // first stream of this file in the input stream table
  int buffer_size = 0;
  int nb_streams = 0;
  int64_t size_at_start = -1;  // bytes when the run began; -1 when not known
};

// One stream of an input file during a run.
struct TAVInputStream {
  int file_index = 0;
  int index = 0;
  AVStream* st = nullptr;
  TCodecContextPtr dec;  // the decoder, when decoding is needed
  int discard = 1;       // not used by any output stream
  int decoding_needed = 0;
  int64_t start = 0;  // wall clock at run start, for real-time reading
  int64_t next_pts = AV_NOPTS_VALUE;
  int64_t pts = 0;
  int is_start = 1;
  int showed_multi_packet_warning = 0;
  int decoder_flushed = 0;
  float quality = 0;  // of the last decoded picture
  TFilterGraphPtr filter_graph;
  AVFilterContext* out_video_filter = nullptr;
  AVFilterContext* input_video_filter = nullptr;
  int filter_width = 0, filter_height = 0, filter_format = -1;  // what the graph takes
};

// An output stream as created by AddOutputFile, before and during the run.
struct TOutputStreamSetup {
  TCodecContextPtr enc;             // encoder settings, opened at run start
  const AVCodec* forced = nullptr;  // encoder chosen by name
  bool copy = false;                // packets are copied, not encoded
  std::vector<const AVBitStreamFilter*> bitstream_filters;
  std::vector<TBitstreamFilterPtr> bsf_contexts;  // made at run start
  std::vector<char> stats_in;                     // two-pass statistics input
};

// An output container with the setups of its streams.
// The streams' setups go before the container.
struct TOutputContainer {
  TOutputFormatPtr ctx;
  std::vector<std::unique_ptr<TOutputStreamSetup>> streams;
  bool opened_file = false;
  int64_t packets_written = 0;  // an output that got none holds no media
  bool remove_file = false;      // the run found it holds nothing worth keeping
};

// One output stream during a run.
struct TAVOutputStream {
  int file_index = 0;
  int index = 0;
  int source_index = -1;
  AVStream* st = nullptr;
  TOutputStreamSetup* setup = nullptr;
  AVCodecContext* enc = nullptr;  // the setup's encoder context
  int encoding_needed = 0;
  int frame_number = 0;
  TAVInputStream* sync_ist = nullptr;
  int64_t sync_opts = 0;
  int64_t last_pts = AV_NOPTS_VALUE;  // end of the last written packet, stream time base
  int64_t last_dts = AV_NOPTS_VALUE;  // decoding time of the last written packet
  TPacketPtr held_subtitle;  // a subtitle without an end, written when the next one starts

  // video
  int video_resample = 0;
  TFramePtr pict_tmp;
  TSwsPtr img_resample_ctx;
  int resample_height = 0, resample_width = 0, resample_pix_fmt = -1;
  int original_height = 0, original_width = 0;
  int video_crop = 0;
  int topBand = 0, bottomBand = 0, leftBand = 0, rightBand = 0;
  int original_topBand = 0, original_bottomBand = 0, original_leftBand = 0, original_rightBand = 0;
  int video_pad = 0;
  int padtop = 0, padbottom = 0, padleft = 0, padright = 0;
  int graph_width = 0, graph_height = 0;  // the filter graph scales to this before the user's filters

  // audio
  int audio_resample = 0;
  TSwrPtr resample;
  int reformat_pair = -6;
  // Decoded format the conversion was set up for; a stream may change it.
  int decoded_sample_rate = 0;
  int decoded_sample_fmt = -1;
  int decoded_channels = 0;
  uint64_t decoded_channel_mask = 0;
  TAudioFifoPtr fifo;
  int64_t fifo_next_pts = 0;  // encoder time of the first sample in the fifo
  bool sound_started = false;  // the clock was set at the first samples
  int64_t start_drop = 0;      // samples still to leave out at the start

  TFilePtr logfile;
  int codec_id = 0;
  int show_fps = 0;
  int quality = -1;  // of the last encoded picture, as the encoder tells; -1 before the first
  AVPictureType pict_type = AV_PICTURE_TYPE_NONE;

};

}  // namespace vexmora
