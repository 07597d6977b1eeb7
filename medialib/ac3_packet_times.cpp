#include "medialib/ac3_packet_times.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vexmora {

namespace {

constexpr uint8_t PackStart = 0xBA;
constexpr uint8_t ProgramEnd = 0xB9;
constexpr uint8_t SystemHeader = 0xBB;
constexpr uint8_t PrivateStream1 = 0xBD;

// Bytes of a program stream structure that starts with a start code, once
// enough of it is there to tell; 0 when more bytes are needed, nullopt when
// the bytes are no program stream.
std::optional<std::size_t> StructureLength(const uint8_t* at, std::size_t available) {
  if (available < 4) return 0;
  if (at[0] != 0 || at[1] != 0 || at[2] != 1) return std::nullopt;
  const uint8_t id = at[3];
  if (id == ProgramEnd) return 4;
  if (id == PackStart) {
    if (available < 5) return 0;
    if ((at[4] >> 6) == 1) {  // MPEG-2 pack header, with its stuffing
      if (available < 14) return 0;
      return 14 + (at[13] & 7);
    }
    if ((at[4] >> 4) == 2) return 12;  // MPEG-1
    return std::nullopt;
  }
  if (id < SystemHeader) return std::nullopt;
  if (available < 6) return 0;
  return 6 + ((static_cast<std::size_t>(at[4]) << 8) | at[5]);
}

}  // namespace

std::size_t AC3FrameSize(const uint8_t* header) {
  if (header[0] != 0x0B || header[1] != 0x77) return 0;
  const int streamId = header[5] >> 3;
  if (streamId > 10 && streamId <= 16) {  // E-AC-3: the size in 16-bit words, less one
    return ((((static_cast<std::size_t>(header[2]) & 7) << 8) | header[3]) + 1) * 2;
  }
  if (streamId > 8) return 0;
  static constexpr int kilobits[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                       192, 224, 256, 320, 384, 448, 512, 576, 640};
  const int rateCode = header[4] >> 6;
  const int sizeCode = header[4] & 0x3F;
  if (rateCode == 3 || sizeCode >= 38) return 0;
  const int rate = kilobits[sizeCode / 2];
  std::size_t words = 0;
  switch (rateCode) {
    case 0: words = static_cast<std::size_t>(rate) * 2; break;  // 48 kHz
    case 1: words = static_cast<std::size_t>(rate) * 96000 / 44100 + (sizeCode & 1); break;  // 44.1 kHz
    default: words = static_cast<std::size_t>(rate) * 3; break;  // 32 kHz
  }
  return words * 2;
}

void TAC3PacketTimes::Append(const uint8_t* data, std::size_t size) {
  m_bytes.insert(m_bytes.end(), data, data + size);
  ParseWholeStructures();
}

std::span<const uint8_t> TAC3PacketTimes::Ready() const { return {m_bytes.data(), m_ready}; }

void TAC3PacketTimes::Release() {
  m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_ready));
  m_ready = 0;
}

void TAC3PacketTimes::Finish() { m_ready = m_bytes.size(); }

void TAC3PacketTimes::ParseWholeStructures() {
  while (m_ready < m_bytes.size()) {
    if (m_passThrough) {
      m_ready = m_bytes.size();
      return;
    }
    uint8_t* at = m_bytes.data() + m_ready;
    const std::optional<std::size_t> length = StructureLength(at, m_bytes.size() - m_ready);
    if (!length) {
      m_passThrough = true;
      continue;
    }
    if (*length == 0 || *length > m_bytes.size() - m_ready) return;  // wait for the rest
    if (at[3] == PrivateStream1) RewritePrivatePacket(at, *length);
    m_ready += *length;
  }
}

void TAC3PacketTimes::RewritePrivatePacket(uint8_t* packet, std::size_t length) {
  uint8_t* pesHeader = packet + 6;
  const std::size_t bodySize = length - 6;
  if (bodySize < 3 || (pesHeader[0] & 0xC0) != 0x80) return;  // MPEG-1 packets carry no AC-3 here
  const std::size_t headerSize = 3 + static_cast<std::size_t>(pesHeader[2]);
  if (headerSize + 4 > bodySize) return;
  const uint8_t* subHeader = pesHeader + headerSize;
  if ((subHeader[0] & 0xF8) != 0x80) return;  // not an AC-3 sub-stream
  TTrack& track = m_tracks[subHeader[0]];
  if (track.LastFrameCut && (pesHeader[1] & 0xC0) == 0x80 && pesHeader[2] >= 5) {
    DropTime(pesHeader);
    ++m_timesDropped;
  }
  const std::size_t firstFrame = (static_cast<std::size_t>(subHeader[2]) << 8) | subHeader[3];
  Walk(track, subHeader + 4, bodySize - headerSize - 4, subHeader[1], firstFrame);
}

// Follows the frames through one packet's data. `firstFrame` is where the
// packet's header says its first frame starts (counted from 1); the track
// goes by it whenever its own count disagrees.
void TAC3PacketTimes::Walk(TTrack& track, const uint8_t* data, std::size_t size, int frames,
                           std::size_t firstFrame) {
  const bool announced = frames > 0 && firstFrame >= 1 && firstFrame - 1 < size;
  const std::size_t announcedAt = announced ? firstFrame - 1 : 0;
  std::size_t pos = 0;
  if (!track.Synced) {
    track = TTrack{};
    if (!announced) return;
    track.Synced = true;
    pos = announcedAt;
  }
  std::optional<std::size_t> lastStart;
  while (pos < size) {
    if (track.InHeader) {
      const std::size_t take = std::min(track.Header.size() - track.HeaderHave, size - pos);
      std::memcpy(track.Header.data() + track.HeaderHave, data + pos, take);
      track.HeaderHave += take;
      pos += take;
      if (track.HeaderHave < track.Header.size()) break;
      const std::size_t frameSize = AC3FrameSize(track.Header.data());
      if (frameSize < track.Header.size()) {  // lost: wait for the next announced frame
        track = TTrack{};
        return;
      }
      track.InHeader = false;
      track.FrameLeft = frameSize - track.Header.size();
    } else if (track.FrameLeft > 0) {
      const std::size_t step = std::min(track.FrameLeft, size - pos);
      pos += step;
      track.FrameLeft -= step;
    } else {
      if (!lastStart && announced && pos != announcedAt) pos = announcedAt;
      lastStart = pos;
      track.InHeader = true;
      track.HeaderHave = 0;
    }
  }
  if (announced && !lastStart) {  // the count ran past the announced frame
    track.Synced = false;
    Walk(track, data, size, frames, firstFrame);
    return;
  }
  track.LastFrameCut = lastStart && size - *lastStart < ReaderHeaderBytes;
}

// Takes the presentation time out of a PES header (the bytes after its
// length): the fields after it move up and stuffing fills the end, so the
// header keeps its length.
void TAC3PacketTimes::DropTime(uint8_t* pesHeader) {
  const std::size_t dataLength = pesHeader[2];
  uint8_t* fields = pesHeader + 3;
  std::memmove(fields, fields + 5, dataLength - 5);
  std::fill(fields + dataLength - 5, fields + dataLength, 0xFF);
  pesHeader[1] &= 0x3F;
}

}  // namespace vexmora
