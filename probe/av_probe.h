#pragma once

#include <cstdint>
#include <memory>

#include "medialib/av_owners.h"
#include "medialib/rgb_convert.h"
#include "platform/bitmap.h"
#include "probe/custom_av_probe.h"
#include "probe/probe_types.h"

namespace vexmora {

// The probe with a single-frame video decoder: seek, step one frame forward,
// jump to the next or previous key frame, step one frame back, and copy the
// frame into a bitmap. Works only on files it opened itself with `LoadFile`;
// on an attached container every seeking or decoding operation raises
// `AVProbeException`. The decoder, the frame buffer and the conversion
// context are kept between calls.
class TAVProbe : public TCustomAVProbe {
 public:
  TAVProbe();
  ~TAVProbe() override;

  void RefreshStreamInfo() override;
  void CloseFile() override;

  // `APTS` in µs from the start of the file (bytes with sfByte); a negative
  // time seeks to the start.
  bool Seek(int64_t APTS, TSeekFlags ASeekFlags);
  // A stream index below zero means the stream decoded last, else the first
  // video stream.
  bool Decode(int AStreamIndex = -1);
  bool DecodeNextKeyFrame(int AStreamIndex = -1);
  bool DecodePreviousKeyFrame(int AStreamIndex = -1);
  bool DecodePreviousFrame(int AStreamIndex = -1);
  // Where decoding starts before the first frame at or after `target` (µs):
  // the plain seek first (a slider's position), or the key frame before it
  // (a mark between key frames shows the marked frame, not the next key frame).
  enum class TSeekStart { PlainSeekFirst, KeyFrameBefore };
  // Decodes the first picture at or after `target`; false when none could be had.
  bool DecodeFrameAt(int64_t target, TSeekStart start);
  // Copies the frame held into `ABitmap`; false and `ABitmap` unchanged when
  // none is held.
  bool CopyToBitmap(TBitmap& ABitmap);

  // The end of the file was reached (the EOF property; EOF itself is a C macro).
  bool Eof() const { return FEOF; }
  const TFrameInfo& FrameInfo() const { return FPicture; }
  // The reader's current byte position; -1 when unknown.
  int64_t Position();

 private:
  // The packet whose decoding gave the frame: its time stamps go into the record.
  struct TPacketStamp {
    int64_t DTS = AV_NOPTS_VALUE;
    int64_t PTS = AV_NOPTS_VALUE;
    int StreamIndex = -1;
    int Flags = 0;
  };

  bool IsStillImage() const;
  void CheckOwnHandle();
  bool CanSeek();
  int SelectDecodeStream(int AStreamIndex);
  bool OpenDecoder(int AStreamIndex);
  void CloseDecoder();
  // Reads and decodes until the decoder gives a picture; false at the end.
  bool DecodeOnePicture(int AStreamIndex);
  void StoreDecodedPicture(const AVFrame* frame, int64_t position);
  void ClearPicture();
  int64_t FrameDurationOf(int AStreamIndex) const;
  int64_t ReaderPosition() const;
  bool SeekContainer(int64_t target, int64_t APTS, TSeekFlags ASeekFlags);

  TCodecContextPtr FCodec;
  int FCodecStreamIndex = -1;  // the stream FCodec decodes
  TRGBConvertContext FRGBContext;
  int FSeekIndex = -1;
  int64_t FStartTime = 0;
  int FDecodeIndex = -1;
  bool FEOF = false;
  TFrameInfo FPicture;
  int64_t FLastPTS = AV_NOPTS_VALUE;
  int64_t FLastPos = -1;

  TPacketPtr FPacket;
  TFramePtr FFrame;
  TPacketStamp FLastPacket;
};

}  // namespace vexmora
