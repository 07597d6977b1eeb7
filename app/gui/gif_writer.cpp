#include "app/gui/gif_writer.h"

#include <QFile>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vexmora {

namespace {

constexpr int ColourBits = 8;  // a full 256-entry table
constexpr int ClearCode = 1 << ColourBits;
constexpr int EndCode = ClearCode + 1;
constexpr int MaxCode = 4095;  // codes are at most 12 bits wide

void PutWord(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Packs codes of growing width, least significant bit first, into sub-blocks
// of at most 255 bytes.
class CodeWriter {
 public:
  void Put(int code, int width) {
    m_bits |= static_cast<uint32_t>(code) << m_bitCount;
    m_bitCount += width;
    while (m_bitCount >= 8) {
      m_bytes.push_back(static_cast<uint8_t>(m_bits & 0xFF));
      m_bits >>= 8;
      m_bitCount -= 8;
    }
  }
  void Finish(QByteArray& out) {
    if (m_bitCount > 0) m_bytes.push_back(static_cast<uint8_t>(m_bits & 0xFF));
    for (std::size_t at = 0; at < m_bytes.size(); at += 255) {
      const std::size_t length = std::min<std::size_t>(255, m_bytes.size() - at);
      out.append(static_cast<char>(length));
      out.append(reinterpret_cast<const char*>(m_bytes.data() + at), static_cast<qsizetype>(length));
    }
    out.append('\0');
  }

 private:
  uint32_t m_bits = 0;
  int m_bitCount = 0;
  std::vector<uint8_t> m_bytes;
};

// LZW as GIF uses it: a dictionary of (prefix code, next index) pairs that
// starts afresh with a clear code when all 12-bit codes are taken.
void PackPixels(const QImage& indexed, QByteArray& out) {
  out.append(static_cast<char>(ColourBits));
  CodeWriter writer;
  std::unordered_map<uint32_t, int> dictionary;
  int nextCode = EndCode + 1;
  int width = ColourBits + 1;
  writer.Put(ClearCode, width);
  int prefix = -1;
  for (int y = 0; y < indexed.height(); ++y) {
    const uchar* row = indexed.constScanLine(y);
    for (int x = 0; x < indexed.width(); ++x) {
      const int index = row[x];
      if (prefix < 0) {
        prefix = index;
        continue;
      }
      const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(index);
      const auto found = dictionary.find(key);
      if (found != dictionary.end()) {
        prefix = found->second;
        continue;
      }
      writer.Put(prefix, width);
      if (nextCode <= MaxCode) {
        dictionary.emplace(key, nextCode);
        // The decoder widens its codes one step later than the encoder adds them.
        if (nextCode == (1 << width) && width < 12) ++width;
        ++nextCode;
      } else {
        writer.Put(ClearCode, width);
        dictionary.clear();
        nextCode = EndCode + 1;
        width = ColourBits + 1;
      }
      prefix = index;
    }
  }
  if (prefix >= 0) writer.Put(prefix, width);
  writer.Put(EndCode, width);
  writer.Finish(out);
}

}  // namespace

bool WriteGif(const QImage& picture, const QString& path) {
  if (picture.isNull()) return false;
  QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
  QVector<QRgb> colours = indexed.colorTable();
  colours.resize(1 << ColourBits, qRgb(0, 0, 0));

  QByteArray out("GIF89a");
  PutWord(out, indexed.width());
  PutWord(out, indexed.height());
  out.append(static_cast<char>(0x80 | ((ColourBits - 1) << 4) | (ColourBits - 1)));  // global table
  out.append('\0');  // background colour
  out.append('\0');  // square pixels
  for (const QRgb colour : colours) {
    out.append(static_cast<char>(qRed(colour)));
    out.append(static_cast<char>(qGreen(colour)));
    out.append(static_cast<char>(qBlue(colour)));
  }
  out.append(',');  // image descriptor: the whole screen, not interlaced
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, indexed.width());
  PutWord(out, indexed.height());
  out.append('\0');
  PackPixels(indexed, out);
  out.append(';');

  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.flush();
}

}  // namespace vexmora
