#pragma once

// What the preview panel does, decided without widgets: the buttons after
// each state the player reports, where a slider position seeks to, the time
// label, and the names and formats of snapshot files.

#include <cstdint>
#include <optional>
#include <string>

#include "player/player_types.h"

namespace vexmora {

// The row the preview shows.
struct TPreviewSelection {
  bool RowSelected = false;   // a row is selected
  bool MergeRow = false;      // it is the merge row (nothing to play)
  bool StillPicture = false;  // its input is a still picture (shown, never played)
};

// The preview's own memory between player reports.
struct TPreviewFlags {
  bool Stoped = false;      // the player reported a stop: Play opens the file again
  bool Opened = false;      // a file is open for preview
  bool SecondOpen = false;  // false after a preview opened a file, true after a stop
};

// How the controls change; an empty field stays as it is.
struct TPreviewReaction {
  std::optional<bool> Play;
  std::optional<bool> Pause;
  std::optional<bool> Stop;
  std::optional<bool> SnapShot;
  bool ResetPosition = false;  // time label "00:00 / 00:00", slider at 0
  bool Rewind = false;         // seek the player to 0 and toggle pause
};

// The reaction to a state the player reported; updates `flags`. A still
// picture is never offered for playing: Play, Pause and Stop stay off for it.
TPreviewReaction ReactToPlayState(TPlayState state, const TPreviewSelection& selection, TPreviewFlags& flags);

// Where a slider at `value` of `maximum` seeks to in a file of `duration`
// microseconds; integer arithmetic, 0 for an empty slider.
int64_t SliderSeekTarget(int64_t duration, int value, int maximum);

// The slider's maximum (whole seconds) and a position's value.
int SliderSeconds(int64_t microseconds);

// "mm:ss / mm:ss" (or h:mm:ss) of a position and the duration.
std::string PositionText(int64_t position, int64_t duration);

// The snapshot formats by the ImageFormats setting. The sixth format is
// WebP: a current format every viewer opens, in place of HD Photo.
enum TSnapshotFormat : int32_t { sfBmp, sfJpeg, sfGif, sfPng, sfTiff, sfWebp };

// ".bmp", ".jpg", ".gif", ".png", ".tiff", ".webp"; ".bmp" for any other index.
std::string SnapshotExtension(int32_t imageFormat);
// The format name Qt's image writers know it by ("bmp", "jpeg", ...).
std::string SnapshotWriterFormat(int32_t imageFormat);

// The next free snapshot name: FOLDER/INPUT-STEM.EXT, or with "_N" (the
// smallest N >= 1) when that exists.
std::string SnapshotFileName(const std::string& folder, const std::string& inputFile, int32_t imageFormat);

}  // namespace vexmora
