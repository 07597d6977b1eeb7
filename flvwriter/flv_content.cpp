#include "flvwriter/flv_content.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <cstring>
#include <random>
#include <stdexcept>

namespace vexmora::flvwriter {

namespace {

struct TYuv {
  uint8_t Y, U, V;
};

// Classic colour bars (white, yellow, cyan, green, magenta, red, blue, black).
constexpr std::array<TYuv, 8> ColourBars{{{235, 128, 128},
                                          {210, 16, 146},
                                          {170, 166, 16},
                                          {145, 54, 34},
                                          {106, 202, 222},
                                          {81, 90, 240},
                                          {41, 240, 110},
                                          {16, 128, 128}}};

// The bars scroll left by four pixels a frame, so every frame differs.
const TYuv& BarAt(int x, int width, int64_t frame_index) {
  const int64_t column = (x + frame_index * 4) % width;
  return ColourBars[static_cast<std::size_t>(column * std::ssize(ColourBars) / width)];
}

// Studio-range BT.601, as decoders turn it back into RGB by default.
TYuv YuvOf(const TRgb& rgb) {
  const double r = rgb.R, g = rgb.G, b = rgb.B;
  auto level = [](double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 16L, 240L)); };
  return {level(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
          level(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
          level(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

// The colour of the quarter holding (x, y) of a `width` x `height` picture.
TYuv QuadrantAt(int x, int y, int width, int height) {
  const std::size_t quarter = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
  return YuvOf(QuadrantColours[quarter]);
}

uint8_t* Row(AVFrame* frame, int plane, int row) {
  return frame->data[plane] + static_cast<std::ptrdiff_t>(row) * frame->linesize[plane];
}

// Whether pixel (x, y) of a `width` x `height` picture whose pixels are
// `pixel_shape` wide (for each unit of height) lies on the disc of a
// TFlvPicture::Disc picture.
bool OnDisc(int x, int y, int width, int height, double pixel_shape) {
  const double across = (x + 0.5 - width / 2.0) * pixel_shape;
  const double down = y + 0.5 - height / 2.0;
  const double radius = DiscDiameter * height / 2;
  return across * across + down * down <= radius * radius;
}

// The width of a pixel for each unit of its height, as the stream declares it.
double PixelShape(const TFlvParams& params) {
  const bool declared = params.VideoCodec == TFlvVideoCodec::H264 && params.SampleAspectNum > 0;
  return declared ? static_cast<double>(params.SampleAspectNum) / params.SampleAspectDen : 1.0;
}

template <typename T>
void StoreAs(uint8_t* plane, int index, T value) {
  std::memcpy(plane + static_cast<std::size_t>(index) * sizeof(T), &value, sizeof(T));
}

// `value` is in [-1, 1].
void StoreSample(uint8_t* plane, int index, AVSampleFormat packed_format, double value) {
  switch (packed_format) {
    case AV_SAMPLE_FMT_S16:
      StoreAs(plane, index, static_cast<int16_t>(std::lround(value * INT16_MAX)));
      return;
    case AV_SAMPLE_FMT_S32:
      StoreAs(plane, index, static_cast<int32_t>(std::lround(value * INT32_MAX)));
      return;
    case AV_SAMPLE_FMT_FLT:
      StoreAs(plane, index, static_cast<float>(value));
      return;
    case AV_SAMPLE_FMT_DBL:
      StoreAs(plane, index, value);
      return;
    default:
      throw std::runtime_error("WriteFlv: cannot write samples of this format");  // ChooseSampleFormat rules this out
  }
}

}  // namespace

// Whether a flash (and its beep) lasts at `seconds` of the shared time line.
bool FlashAt(const TFlvParams& params, double seconds) {
  const double since = seconds - params.FirstFlashSeconds;
  if (since < 0) return false;
  return since - std::floor(since / params.FlashPeriodSeconds) * params.FlashPeriodSeconds < params.FlashSeconds;
}

void FillVideoFrame(AVFrame* frame, int64_t frame_index, const TFlvParams& params, bool flash) {
  const int width = frame->width;
  const int height = frame->height;
  const int noise_level = params.NoiseLevel;
  const double pixel_shape = PixelShape(params);
  constexpr TYuv White{235, 128, 128}, Black{16, 128, 128}, Grey{DiscBackgroundLuma, 128, 128};
  auto colour = [&](int x, int y) -> TYuv {
    switch (params.Picture) {
      case TFlvPicture::Flashes:
        return flash ? White : Black;
      case TFlvPicture::Quadrants:
        return QuadrantAt(x, y, width, height);
      case TFlvPicture::Disc:
        return OnDisc(x, y, width, height, pixel_shape) ? White : Grey;
      case TFlvPicture::ScrollingBars:
        break;
    }
    return BarAt(x, width, frame_index);
  };
  // A fixed-seed generator per frame: the same grain on every run.
  std::minstd_rand grain(static_cast<std::minstd_rand::result_type>(frame_index + 1));
  std::uniform_int_distribution<int> offset(-noise_level, noise_level);
  for (int y = 0; y < height; ++y) {
    uint8_t* luma = Row(frame, 0, y);
    for (int x = 0; x < width; ++x) {
      const int value = colour(x, y).Y + (noise_level > 0 ? offset(grain) : 0);
      luma[x] = static_cast<uint8_t>(std::clamp(value, 16, 235));
    }
  }
  // yuv420p: one chroma sample per 2x2 luma block.
  for (int y = 0; y < (height + 1) / 2; ++y) {
    uint8_t* u = Row(frame, 1, y);
    uint8_t* v = Row(frame, 2, y);
    for (int x = 0; x < (width + 1) / 2; ++x) {
      const TYuv chroma = colour(2 * x, 2 * y);
      u[x] = chroma.U;
      v[x] = chroma.V;
    }
  }
}

// Tones: a sine tone per channel (440 Hz, 660 Hz, 880 Hz, ...) at moderate
// level, raised by ToneStepHz for every whole second. Beeps: a 1 kHz tone
// while a flash lasts, silence in between.
void FillAudioFrame(AVFrame* frame, int64_t first_sample, const TFlvParams& params) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const AVSampleFormat packed_format = av_get_packed_sample_fmt(format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int channels = frame->ch_layout.nb_channels;
  for (int i = 0; i < frame->nb_samples; ++i) {
    const double seconds = static_cast<double>(first_sample + i) / frame->sample_rate;
    const double shared = params.AudioStartSeconds + seconds;
    const bool beeps = params.Sound == TFlvSound::Beeps;
    for (int channel = 0; channel < channels; ++channel) {
      const double frequency = beeps ? 1000.0 : 220.0 * (channel + 2) + params.ToneStepHz * std::floor(seconds);
      const double level = !beeps ? 0.4 : FlashAt(params, shared) ? 0.5 : 0.0;
      const double value = level * std::sin(2 * std::numbers::pi * frequency * seconds);
      StoreSample(frame->extended_data[planar ? channel : 0], planar ? i : i * channels + channel,
                  packed_format, value);
    }
  }
}

}  // namespace vexmora::flvwriter
