#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace vexmora {

// Rewrites an MPEG program stream (DVD, VOB, MPEG-PS) on its way to the file
// so that readers give every AC-3 frame its own time.
//
// A packet's presentation time belongs to the first AC-3 frame that starts in
// it. When a frame starts in the last few bytes of a packet, a reader does not
// see that frame until it has read on into the next packet, and gives it the
// next packet's time: two frames with one time, which players and editors
// report as "non monotonically increasing dts". That next packet is written
// without its time (stuffing bytes in its place, the packet keeps its size);
// readers then count the frames on from the time before, which is exact. A
// program stream needs a time only every 0.7 s, and the muxer writes one in
// every audio packet, so the dropped ones are never missed.
//
// Only AC-3 packets of private stream 1 (sub-streams 0x80-0x87) are touched.
// Anything that does not parse as a program stream passes unchanged.
class TAC3PacketTimes {
 public:
  // Readers find a frame by its first bytes: the sync information and the
  // start of the bit stream information.
  static constexpr std::size_t ReaderHeaderBytes = 8;

  // Takes the next bytes of the stream.
  void Append(const uint8_t* data, std::size_t size);
  // The bytes that are final, in stream order; `Release` drops them once written.
  std::span<const uint8_t> Ready() const;
  void Release();
  // The stream has ended: whatever is held back becomes ready.
  void Finish();

  // Packets written without their time so far.
  int TimesDropped() const { return m_timesDropped; }

 private:
  // Where the frames of one AC-3 sub-stream are, across its packets.
  struct TTrack {
    bool Synced = false;
    std::size_t FrameLeft = 0;  // bytes of the current frame after its header
    std::array<uint8_t, 6> Header{};
    std::size_t HeaderHave = 0;
    bool InHeader = false;
    bool LastFrameCut = false;  // the last packet ended inside a frame's first bytes
  };

  void ParseWholeStructures();
  void RewritePrivatePacket(uint8_t* packet, std::size_t length);
  static void Walk(TTrack& track, const uint8_t* data, std::size_t size, int frames, std::size_t firstFrame);
  static void DropTime(uint8_t* pesHeader);

  std::vector<uint8_t> m_bytes;  // held back and ready bytes
  std::size_t m_ready = 0;       // m_bytes[0, m_ready) are final
  bool m_passThrough = false;
  std::map<int, TTrack> m_tracks;
  int m_timesDropped = 0;
};

// The size in bytes of an AC-3 or E-AC-3 frame from its first six bytes; 0
// when they are no frame header.
std::size_t AC3FrameSize(const uint8_t* header);

}  // namespace vexmora
