/*
 * Feeds the player from a media file in a thread of its own. ReadThread opens the container, moves
 * to the start position, opens the chosen streams and then loops, putting each packet read into
 * the queue of its stream. Other threads steer it through fields of the shared state: before each
 * read the loop takes up a stream switch, a change of pause and a seek, in that order. It rests
 * while the queues are full or the file has ended, and abort_request ends it, after which the
 * streams are closed before the container.
 */
#include "player/read_thread.h"

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <thread>

#include "medialib/loader.h"
#include "medialib/durations.h"
#include "medialib/error_texts.h"
#include "medialib/unicode_io.h"
#include "player/player_host.h"
#include "player/stream_component.h"
#include "player/video_state.h"

namespace vexmora::player {

namespace {

using std::chrono::milliseconds;

std::string FileText(const TVideoState& is, const char* suffix) { return is.filename + suffix; }

// FFmpeg polls this while it blocks on input; a nonzero result makes the running call give up.
// Setting abort_request therefore also ends an open or a read that is stuck.
int DecodeInterruptCallback(void* opaque) {
  return static_cast<const TVideoState*>(opaque)->abort_request ? 1 : 0;
}

// Capture devices take the player's frame size and pixel format.
void DeviceParameters(const TPlayerOptions& options, AVDictionary** parameters) {
  // Both sides must be positive, or neither the size nor the frame rate is set. A frame of 640 by
  // 480 gives "640x480".
  if (options.frame_width > 0 && options.frame_height > 0) {
    const std::string size =
        std::to_string(options.frame_width) + "x" + std::to_string(options.frame_height);
    av_dict_set(parameters, "video_size", size.c_str(), 0);
    av_dict_set(parameters, "framerate", "25", 0);
  }
  if (options.frame_pix_fmt != AV_PIX_FMT_NONE) {
    const char* name = av_get_pix_fmt_name(options.frame_pix_fmt);
    if (name != nullptr) av_dict_set(parameters, "pixel_format", name, 0);
  }
}

bool IsDeviceFormat(const AVInputFormat* format) {
  return format->priv_class != nullptr && AV_IS_INPUT_DEVICE(format->priv_class->category);
}

// What the caller may know about the container without touching it.
void TakeFacts(TVideoState& is) {
  const AVFormatContext* ic = is.ic.get();
  is.StartTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  // Here -1 means that the duration is unknown or not believable; the raw value stays available in
  // ContainerDuration.
  is.Duration = IsPlausibleDuration(ic->duration) ? ic->duration : -1;
  is.ContainerStartTime = ic->start_time;
  is.ContainerDuration = ic->duration;
  is.BitRate = ic->bit_rate;
  is.streams.clear();
  // One entry for each stream in container order, so an index into this list is also the stream
  // index.
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVCodecParameters* parameters = ic->streams[i]->codecpar;
    is.streams.push_back(TStreamFacts{parameters->codec_type, parameters->sample_rate,
                                      parameters->ch_layout.nb_channels, parameters->width,
                                      parameters->height});
  }
}

bool OpenContainer(TVideoState& is) {
  TPlayerHost& owner = is.Owner;
  const TPlayerOptions& options = is.options;
  // Until it is opened the library owns the context: a failed open frees it.
  AVFormatContext* opening = avformat_alloc_context();
  if (opening == nullptr) {
    owner.ReportError(OpenErrorText(AVERROR(ENOMEM), is.filename));
    return false;
  }
  // Set before the open call, so that an abort can interrupt the opening as well as later reads.
  opening->interrupt_callback.callback = DecodeInterruptCallback;
  opening->interrupt_callback.opaque = &is;
  TDictionary parameters;
  DeviceParameters(options, parameters.Address());
  const int opened = OpenInputFile(&opening, NameToURL(is.filename), is.iformat, parameters.Address());
  if (opened < 0) {
    owner.ReportError(OpenErrorText(opened, is.filename));
    return false;
  }
  // From here on the state owns the context. A failure further down need not free it, because
  // CloseEverything resets it.
  is.ic.reset(opening);
  AVFormatContext* ic = is.ic.get();
  if (options.genpts) ic->flags |= AVFMT_FLAG_GENPTS;
  int found;
  {
    // Probing may open decoders itself, so it takes the same lock that OpenDecoder holds around
    // avcodec_open2.
    TCodecLockGuard guard(CodecLock());
    found = avformat_find_stream_info(ic, nullptr);
  }
  if (found < 0) {
    owner.ReportError(FileText(is, ": could not find codec parameters"));
    return false;
  }
  // Probing a short file can run into its end. Left set, the flag would make ReadLoop take the
  // file as finished before the first packet is read.
  if (ic->pb != nullptr) ic->pb->eof_reached = 0;
  is.IsImage2 = std::strcmp(ic->iformat->name, "image2") == 0;
  is.IsDevice = IsDeviceFormat(ic->iformat);
  TakeFacts(is);
  return true;
}

// The option counts from the start of the container: 5000000 (5 s) in a file that starts at
// 1400000 seeks to 6400000. A failed seek is only logged and playing goes ahead all the same.
void SeekToStartTime(TVideoState& is) {
  const int64_t startTime = is.options.start_time;
  if (startTime == AV_NOPTS_VALUE) return;
  int64_t timestamp = startTime;
  if (is.ic->start_time != AV_NOPTS_VALUE) timestamp += is.ic->start_time;
  if (avformat_seek_file(is.ic.get(), -1, INT64_MIN, timestamp, INT64_MAX, 0) < 0) {
    char text[64];
    std::snprintf(text, sizeof(text), "%0.3f", static_cast<double>(timestamp) / AV_TIME_BASE);
    is.Owner.Log(llError, is.filename + ": could not seek to position " + text);
  }
}

bool OpenStreams(TVideoState& is) {
  const TPlayerOptions& options = is.options;
  std::vector<AVMediaType> kinds;
  for (unsigned i = 0; i < is.ic->nb_streams; ++i) {
    // All streams start out discarded. StreamComponentOpen lifts this for those it opens, so the
    // demuxer can skip the rest.
    is.ic->streams[i]->discard = AVDISCARD_ALL;
    kinds.push_back(is.ic->streams[i]->codecpar->codec_type);
  }
  const TStreamChoice choice =
      ChooseStreams(kinds, options.wanted_audio_stream, options.wanted_video_stream,
                    options.wanted_subtitle_stream, options.audio_disable, options.video_disable);
  if (choice.Audio >= 0) StreamComponentOpen(is, choice.Audio);
  if (choice.Video >= 0) StreamComponentOpen(is, choice.Video);
  // Tested after the attempt to open video, so a video stream whose decoder fails to open leads to
  // the audio display too.
  if (is.video_stream < 0 && !options.display_disable) is.show_audio = true;
  if (choice.Subtitle >= 0) StreamComponentOpen(is, choice.Subtitle);
  // Audio or video alone is enough to play; a subtitle stream alone is not.
  if (is.video_stream < 0 && is.audio_stream < 0) {
    is.Owner.ReportError(FileText(is, ": could not open codecs, no stream to play."));
    return false;
  }
  return true;
}

TQueueLevels LevelsOf(const TVideoState& is) {
  TQueueLevels levels;
  levels.AudioBytes = is.audioq.size();
  levels.VideoBytes = is.videoq.size();
  levels.SubtitleBytes = is.subtitleq.size();
  levels.VideoPackets = is.videoq.nb_packets();
  levels.SubtitlePackets = is.subtitleq.nb_packets();
  levels.HasAudio = is.audio_stream >= 0;
  levels.HasVideo = is.video_stream >= 0;
  levels.HasSubtitle = is.subtitle_stream >= 0;
  return levels;
}

// The flush packet tells the decoding side to drop what it holds from before the seek, as
// SubtitleThread does. It goes only to open streams, since otherwise nothing would take it out.
void FlushQueue(TPacketQueue& queue, bool open) {
  queue.Flush();
  if (open) queue.PutFlush();
}

// A file without video has no picture to show where a seek landed: its audio
// clock goes there at once, so that the position follows even while paused.
void MoveAudioClockTo(TVideoState& is, int64_t target) {
  std::lock_guard<std::mutex> guard(is.clock_lock);
  // Two bytes per sample and channel: 44100 Hz stereo makes 176400 bytes a second, so 17640 unread
  // bytes put the clock 0.1 s ahead of the target. The rate is 0 when no sound format is known,
  // and nothing is added then.
  const int bytesPerSecond = is.audio_freq * 2 * is.audio_channels;
  is.audio_clock = static_cast<double>(target) / AV_TIME_BASE;
  if (bytesPerSecond > 0)
    is.audio_clock += static_cast<double>(is.audio_buf_size - is.audio_buf_index) / bytesPerSecond;
}

// Copies the request under its lock and seeks without it, so that a thread placing a new request
// does not wait for file access. The serial number taken here shows at the end whether that has
// happened.
void ServeSeek(TVideoState& is) {
  int64_t target;
  int64_t rel;
  int flags;
  bool fromCurrent;
  uint64_t serial;
  {
    std::lock_guard<std::mutex> guard(is.seek_lock);
    serial = is.seek_serial;
    target = is.seek_pos;
    rel = is.seek_rel;
    flags = is.seek_flags;
    fromCurrent = is.seek_from_current;
  }
  // A relative request holds an offset in bytes, which is added to the reading position of the
  // file, not to the position of the picture shown.
  if (fromCurrent) target += is.ic->pb != nullptr ? avio_tell(is.ic->pb) : 0;
  // The limits keep a jump from landing back where it began. From 50000000 forward by 10000000 the
  // target is 60000000 and the lowest landing point 50000002; the same jump backward has the
  // target 40000000 and the highest point 49999998. With rel 0 there is no limit.
  const int64_t lowest = rel > 0 ? target - rel + 2 : INT64_MIN;
  const int64_t highest = rel < 0 ? target - rel - 2 : INT64_MAX;
  int result = avformat_seek_file(is.ic.get(), -1, lowest, target, highest, flags);
  // If nothing fits the limits, any landing point will do; if that fails too, the search direction
  // is reversed.
  if (result < 0) result = avformat_seek_file(is.ic.get(), -1, INT64_MIN, target, INT64_MAX, flags);
  if (result < 0)
    result = avformat_seek_file(is.ic.get(), -1, INT64_MIN, target, INT64_MAX,
                                flags ^ AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    is.Owner.Log(llError, FileText(is, ": error while seeking"));
    is.Owner.PictEvent().Set();
  } else {
    // Flushed only after a successful seek; after a failed one the queued packets are still the
    // right ones to play.
    FlushQueue(is.audioq, is.audio_stream >= 0);
    FlushQueue(is.subtitleq, is.subtitle_stream >= 0);
    FlushQueue(is.videoq, is.video_stream >= 0);
    // Clears an earlier signal. ReadFailed and QueueEndOfFile set the event again if reading ends
    // before a picture comes.
    if (is.video_stream >= 0) is.Owner.PictEvent().Reset();
    // A byte target is a place in the file and not a time, so it cannot be put on the clock.
    if (is.video_stream < 0 && (flags & AVSEEK_FLAG_BYTE) == 0) MoveAudioClockTo(is, target);
  }
  // Cleared even after a failed seek, so that the loop tries to read again instead of staying in
  // its end of file branch.
  is.ErrorEOF = false;
  is.eof = false;
  is.read_eof = false;
  is.end_reported = false;
  is.frame_seek_flag = true;
  std::lock_guard<std::mutex> guard(is.seek_lock);
  // A newer request that came in meanwhile is served next time round.
  if (is.seek_serial != serial) return;
  // Cleared under the lock that guards the serial, so no request gets lost between check and
  // reset. If serial 7 was served and 8 has come in, the flag stays set and the event is signalled
  // only once 8 is done.
  is.seek_req = false;
  is.Owner.SeekEvent().Set();
}

// At the end of the file an empty packet makes the video decoder give out
// the pictures it still holds. One waiting is enough.
void QueueEndOfFile(TVideoState& is) {
  if (is.video_stream < 0) return;
  if (is.videoq.nb_packets() == 0) {
    TPacketPtr empty(av_packet_alloc());
    if (empty) {
      empty->stream_index = is.video_stream;
      is.videoq.Put(empty.get());
    }
  }
  is.Owner.PictEvent().Set();
}

void RoutePacket(TVideoState& is, AVPacket* packet) {
  if (packet->stream_index == is.audio_stream)
    is.audioq.Put(packet);
  else if (packet->stream_index == is.video_stream)
    is.videoq.Put(packet);
  else if (packet->stream_index == is.subtitle_stream)
    is.subtitleq.Put(packet);
  // The loop reuses one packet, so it is emptied here whether or not a queue took it. Packets of
  // streams that are not open end here.
  av_packet_unref(packet);
}

// Returns false when reading is to stop.
bool ReadFailed(TVideoState& is, int result) {
  if (is.video_stream >= 0) is.Owner.PictEvent().Set();
  // Logs once for a run of failures; ServeSeek clears the mark. Image sequences are left out
  // altogether.
  if (!is.IsImage2 && !is.ErrorEOF) {
    is.Owner.Log(llError, FileText(is, ": error or end of file"));
    is.ErrorEOF = true;
  }
  // Sends the loop to its end of file branch from the next round on, until a seek clears the flag.
  if (result == AVERROR_EOF) is.eof = true;
  // An error of the input itself ends the read loop. After other failures reading is tried again,
  // with a pause so that the thread does not spin.
  if (is.ic->pb != nullptr && is.ic->pb->error != 0) return false;
  std::this_thread::sleep_for(milliseconds(100));
  return true;
}

// Closes the stream of a kind and opens another one in its place, with the
// data lock held so that the event loop never sees a component half made.
void ServeStreamSwitch(TVideoState& is) {
  std::optional<TStreamSwitch> request;
  {
    std::lock_guard<std::mutex> guard(is.switch_lock);
    // Takes the request out and leaves the slot empty, so this lock is not held during the slow
    // closing and opening.
    request.swap(is.switch_req);
  }
  if (!request) return;
  {
    std::lock_guard<TServedMutex> guard(is.Owner.DataLock());
    // Closing comes first because both streams of a kind use the same queue and decoder fields. A
    // negative From or To skips its half, so a stream can be merely switched on or off.
    if (request->From >= 0) StreamComponentClose(is, request->From);
    if (request->To >= 0) StreamComponentOpen(is, request->To);
  }
  // Signalled even when the new stream could not be opened, so that waiting for it still ends.
  is.switch_done.Set();
}

void ReadLoop(TVideoState& is) {
  TPacketPtr packet(av_packet_alloc());
  while (!is.abort_request) {
    ServeStreamSwitch(is);
    // Read once, because another thread may change it between the comparison and the call. The
    // demuxer is told only about changes, which matters for network streams.
    const bool paused = is.paused;
    if (paused != is.last_paused) {
      is.last_paused = paused;
      if (paused)
        av_read_pause(is.ic.get());
      else
        av_read_play(is.ic.get());
    }
    // Must come before the check for full queues: while paused the queues stay full, and a seek
    // would otherwise never be served.
    if (is.seek_req) ServeSeek(is);
    if (QueuesFull(LevelsOf(is))) {
      std::this_thread::sleep_for(milliseconds(10));
      continue;
    }
    // The end of the file does not end the loop; it idles here so that a later seek can clear eof
    // and reading goes on.
    if (is.eof || (is.ic->pb != nullptr && avio_feof(is.ic->pb))) {
      is.read_eof = true;
      QueueEndOfFile(is);
      std::this_thread::sleep_for(milliseconds(10));
      continue;
    }
    is.Reading = true;
    const int result = av_read_frame(is.ic.get(), packet.get());
    is.Reading = false;
    // An aborted read returns an error as well; leaving here keeps it from being logged as a
    // failure.
    if (is.abort_request) break;
    if (result < 0) {
      if (!ReadFailed(is, result)) break;
      continue;
    }
    RoutePacket(is, packet.get());
  }
}

void CloseEverything(TVideoState& is, bool failed) {
  // Opened stays 1 after a successful opening. After a failure it is -1 while things are being
  // closed and -2 once all is gone.
  if (is.Opened != 1) is.Opened = -1;
  // The streams belong to the container and StreamComponentClose looks them up there, so they are
  // closed before it is freed. An index of -1 is ignored.
  StreamComponentClose(is, is.audio_stream);
  StreamComponentClose(is, is.video_stream);
  StreamComponentClose(is, is.subtitle_stream);
  is.ic.reset();
  if (failed && is.events) is.events->Push(TPlayerEvent{evQuit, {}});
  if (is.Opened == -1) is.Opened = -2;
}

}  // namespace

TStreamChoice ChooseStreams(const std::vector<AVMediaType>& kinds, int wantedAudio,
                            int wantedVideo, int wantedSubtitle, bool audioDisabled,
                            bool videoDisabled) {
  TStreamChoice choice;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const int index = static_cast<int>(i);
    switch (kinds[i]) {
      case AVMEDIA_TYPE_AUDIO:
        // The counter drops with each audio stream, and the choice is overwritten until it falls
        // below zero. With audio at 0, 2 and 3 and a wanted number of 1, 0 and then 2 are taken
        // and 3 is not; a wanted number of 5 ends with 3.
        if (wantedAudio-- >= 0 && !audioDisabled) choice.Audio = index;
        break;
      case AVMEDIA_TYPE_VIDEO:
        if (wantedVideo-- >= 0 && !videoDisabled) choice.Video = index;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (wantedSubtitle-- >= 0 && !videoDisabled) choice.Subtitle = index;
        break;
      default:
        break;
    }
  }
  return choice;
}

bool QueuesFull(const TQueueLevels& levels) {
  // Summed in 64 bits, since three 32-bit sizes could overflow.
  const int64_t total = static_cast<int64_t>(levels.AudioBytes) + levels.VideoBytes +
                        levels.SubtitleBytes;
  // Bounds memory even when one open stream gets hardly any packets and never reaches its minimum.
  if (total > MaxQueueSize) return true;
  // A stream that is not open counts as satisfied. With none open the result is true, so the loop
  // rests instead of reading packets for nobody.
  return (levels.AudioBytes > MinAudioQueueSize || !levels.HasAudio) &&
         (levels.VideoPackets > MinFrames || !levels.HasVideo) &&
         (levels.SubtitlePackets > MinFrames || !levels.HasSubtitle);
}

void ReadThread(TVideoState& is) {
  // The seek runs only on an opened container, and its outcome does not affect the result.
  const bool opened = OpenContainer(is) && (SeekToStartTime(is), OpenStreams(is));
  if (opened) {
    is.Opened = 1;
    ReadLoop(is);
    // Reached without an abort when the input failed. The thread stays to serve stream switches,
    // and the queues keep what can still be played.
    while (!is.abort_request) {
      ServeStreamSwitch(is);
      std::this_thread::sleep_for(milliseconds(100));
    }
  } else {
    is.Opened = -1;
  }
  CloseEverything(is, !opened);
}

}  // namespace vexmora::player
