// Snapshots in GIF, read back with the media libraries as a player reads them.
#include "app/gui/gif_writer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "medialib/av_owners.h"
#include "medialib/unicode_io.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/gui/picture_difference.h"

namespace vexmora::test {
namespace {

// Every picture of a GIF file, decoded by libavcodec and turned into RGB.
std::vector<QImage> DecodeGif(const std::string& path) {
  std::vector<QImage> pictures;
  AVFormatContext* opened = nullptr;
  if (OpenInputFile(&opened, path, av_find_input_format("gif"), nullptr) < 0) return pictures;
  TInputFormatPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams != 1) return pictures;
  const AVCodecParameters* parameters = input->streams[0]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  TUnlockedCodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return pictures;
  TPacketPtr packet(av_packet_alloc());
  TFramePtr frame(av_frame_alloc());
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      QImage picture(frame->width, frame->height, QImage::Format_RGB888);
      TSwsPtr scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                    nullptr));
      uint8_t* planes[] = {picture.bits()};
      const int lines[] = {static_cast<int>(picture.bytesPerLine())};
      sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, lines);
      pictures.push_back(picture);
    }
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    receive();
  }
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return pictures;
}

// Four flat quarters and a grey ramp: fewer than 256 colours.
QImage FewColours() {
  QImage picture(160, 120, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.fillRect(0, 0, 80, 50, QColor(220, 40, 40));
  painter.fillRect(80, 0, 80, 50, QColor(40, 200, 40));
  painter.fillRect(0, 50, 80, 50, QColor(40, 40, 220));
  painter.fillRect(80, 50, 80, 50, QColor(200, 200, 200));
  for (int x = 0; x < 160; ++x) painter.fillRect(x, 100, 1, 20, QColor(x, x, x));
  return picture;
}

// Smooth changes of every channel: thousands of colours.
QImage ManyColours() {
  QImage picture(160, 120, QImage::Format_RGB32);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixel(x, y, qRgb(x * 255 / 159, y * 255 / 119, (x + y) * 255 / 278));
  return picture;
}

TEST(GifWriter, AStillPictureReadsBackAsOnePictureOfTheSameColours) {
  TTempDir folder;
  const struct {
    const char* Name;
    QImage Picture;
    double Tolerance;  // mean difference per channel
  } cases[] = {{"few", FewColours(), 0.0}, {"many", ManyColours(), 4.0}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::string path = folder.File(std::string(test.Name) + " snapshot ä.gif");
    ASSERT_TRUE(WriteGif(test.Picture, QString::fromStdString(path)));
    const std::vector<QImage> pictures = DecodeGif(path);
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(pictures[0].size(), test.Picture.size());
    EXPECT_LE(MeanDifference(pictures[0], test.Picture), test.Tolerance);
  }
}

TEST(GifWriter, TheFileNeitherLoopsNorWaits) {
  TTempDir folder;
  const std::string path = folder.File("still.gif");
  ASSERT_TRUE(WriteGif(FewColours(), QString::fromStdString(path)));
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("GIF89a"));
  EXPECT_FALSE(bytes.contains("NETSCAPE2.0"));
  // A graphic control block (21 F9 04), where there is one, holds the delay at bytes 4 and 5.
  for (qsizetype at = bytes.indexOf("\x21\xF9\x04"); at >= 0 && at + 5 < bytes.size();
       at = bytes.indexOf("\x21\xF9\x04", at + 1)) {
    EXPECT_EQ(bytes[at + 4], 0);
    EXPECT_EQ(bytes[at + 5], 0);
  }
}

TEST(GifWriter, NoPictureOrNoFolderGivesNoFile) {
  TTempDir folder;
  EXPECT_FALSE(WriteGif(QImage(), QString::fromStdString(folder.File("empty.gif"))));
  EXPECT_FALSE(std::filesystem::exists(folder.File("empty.gif")));
  EXPECT_FALSE(WriteGif(FewColours(), QString::fromStdString(folder.File("missing/still.gif"))));
}

}  // namespace
}  // namespace vexmora::test
