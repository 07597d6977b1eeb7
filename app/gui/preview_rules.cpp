#include "app/gui/preview_rules.h"

#include <array>
#include <filesystem>

#include "app/core/list_formats.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

constexpr int64_t Second = 1000000;

struct TFormatNames {
  const char* Extension;
  const char* Writer;
};
constexpr std::array<TFormatNames, 6> SnapshotFormats{{{".bmp", "bmp"},
                                                       {".jpg", "jpeg"},
                                                       {".gif", "gif"},
                                                       {".png", "png"},
                                                       {".tiff", "tiff"},
                                                       {".webp", "webp"}}};

const TFormatNames& FormatNames(int32_t imageFormat) {
  if (imageFormat < 0 || imageFormat >= static_cast<int32_t>(SnapshotFormats.size())) return SnapshotFormats[0];
  return SnapshotFormats[static_cast<std::size_t>(imageFormat)];
}

bool Playable(const TPreviewSelection& selection) { return selection.RowSelected && !selection.StillPicture; }

// Play is offered for a file row that can be played.
bool PlayOffered(const TPreviewSelection& selection) { return Playable(selection) && !selection.MergeRow; }

void AsResume(const TPreviewSelection& selection, TPreviewReaction& reaction) {
  reaction.Play = false;
  reaction.Stop = Playable(selection);
  reaction.Pause = Playable(selection);
}

}  // namespace

TPreviewReaction ReactToPlayState(TPlayState state, const TPreviewSelection& selection, TPreviewFlags& flags) {
  TPreviewReaction reaction;
  flags.Stoped = false;
  reaction.SnapShot = selection.RowSelected;
  switch (state) {
    case psPlay:
      if (flags.SecondOpen) AsResume(selection, reaction);
      break;
    case psResume:
      AsResume(selection, reaction);
      break;
    case psPause:
      reaction.Pause = false;
      reaction.Stop = Playable(selection);
      reaction.Play = PlayOffered(selection);
      break;
    case psStop:
      flags.SecondOpen = true;
      flags.Stoped = true;
      reaction.Pause = false;
      reaction.Stop = false;
      reaction.Play = PlayOffered(selection);
      reaction.SnapShot = false;
      reaction.ResetPosition = true;
      break;
    case psEnd:
      reaction.ResetPosition = true;
      reaction.Pause = false;
      reaction.Stop = false;
      reaction.Play = PlayOffered(selection);
      reaction.SnapShot = false;
      reaction.Rewind = true;
      break;
    case psStep:
      break;
  }
  return reaction;
}

int64_t SliderSeekTarget(int64_t duration, int value, int maximum) {
  if (maximum <= 0) return 0;
  return duration * value / maximum;
}

int SliderSeconds(int64_t microseconds) { return static_cast<int>(microseconds / Second); }

std::string PositionText(int64_t position, int64_t duration) {
  return FormatDuration(position / Second) + " / " + FormatDuration(duration / Second);
}

std::string SnapshotExtension(int32_t imageFormat) { return FormatNames(imageFormat).Extension; }

std::string SnapshotWriterFormat(int32_t imageFormat) { return FormatNames(imageFormat).Writer; }

std::string SnapshotFileName(const std::string& folder, const std::string& inputFile, int32_t imageFormat) {
  const std::string extension = SnapshotExtension(imageFormat);
  const std::string base = (fs::path(folder) / fs::path(inputFile).stem()).string();
  std::error_code error;
  std::string name = base + extension;
  for (int number = 1; fs::exists(name, error); ++number) name = base + "_" + std::to_string(number) + extension;
  return name;
}

}  // namespace vexmora
