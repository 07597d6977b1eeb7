#pragma once

// The settings every file of the conversion list carries besides its profile:
// the profile chosen for it, a clip, norm and aspect choices, volume, crop and
// pad, video filters, a picture and a text overlay, time-stamp copying. Field
// names follow the option editor's controls they mirror.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/option_records.h"

namespace vexmora {

// Colours are 0x00BBGGRR, as in the option records.
inline constexpr int32_t ColorWhite = 0x00FFFFFF;

// The text overlay's font.
struct TTextFont {
  std::string Name = "Tahoma";
  int32_t Size = 14;  // points
  int32_t Color = ColorWhite;
  TFontStyles Style{fsBold};

  bool operator==(const TTextFont&) const = default;
};

inline constexpr const char* DefaultOverlayText = "Converted with Vexmora";

// One entry per list row. A default-constructed entry holds the initial
// defaults every program run starts from.
struct TOutFileSet {
  std::string FileName;        // input file path
  std::string OutputFileName;  // final output name (name and extension); empty until composed
  int32_t cbxProfile1ItemIndex = 0;
  int32_t cbxProfile2ItemIndex = 0;
  int64_t trcPreviewSelStart = 0;  // clip start, microseconds
  int64_t trcPreviewSelEnd = 0;    // clip end, microseconds
  int64_t StartPositionFrames = 0;
  bool chkCutClipChecked = false;
  int32_t grpNormItemIndex = 0;         // 0 original, 1 PAL, 2 NTSC
  int32_t grpAspectRatioItemIndex = 0;  // 0 original, 1 4:3, 2 16:9, 3 37:20, 4 47:20
  bool chkAudioVolumeChecked = false;
  std::string edtAudioVolumeText = "256";
  bool chkCropChecked = false;
  std::string edtCropTopText = "0";
  std::string edtCropBottomText = "0";
  std::string edtCropLeftText = "0";
  std::string edtCropRightText = "0";
  bool chkPadChecked = false;
  std::string edtPadTopText = "0";
  std::string edtPadBottomText = "0";
  std::string edtPadLeftText = "0";
  std::string edtPadRightText = "0";
  bool chkVertFlipChecked = false;
  bool chkHoriFlipChecked = false;
  bool chkNegateChecked = false;
  bool chkScaleChecked = false;
  bool chkRotateChecked = false;
  bool chkSetPTSChecked = false;
  std::string edtScaleText = "320:240";
  std::string edtRotateText = "45";
  std::string edtSetPTSText = "0.5*PTS";
  bool chkAddImageChecked = false;
  std::string edtImageFileText;
  int32_t sEdAddImageLeftValue = 10;
  int32_t sEdAddImageTopValue = 10;
  int32_t btnTransparentColorColorValue = ColorWhite;
  int32_t edtAlphaBlendValue = 100;  // 0 transparent .. 255 opaque
  bool chkHookTxtChecked = false;
  std::string edtHookTxtText = DefaultOverlayText;
  int32_t sEdAddTextLeftValue = 10;
  int32_t sEdAddTextTopValue = 10;
  TTextFont TextFontDalog;
  bool chkCopyTimestampChecked = false;

  bool operator==(const TOutFileSet&) const = default;
};

// The process-wide defaults new entries start from; never written to a file.
TOutFileSet& DefaultOutFileSet();
// Puts the initial values back (done once when the main window starts).
void ResetDefaultOutFileSet();
// The option editor's "Save as default": takes every editor setting of
// `source` (norm, aspect, volume, crop, pad, filters, overlays, time stamps)
// but not its file names, profile choice or clip.
void SaveAsDefaultOutFileSet(const TOutFileSet& source);

// A new entry for an added file: the current defaults with the file and the
// profile selection filled in.
TOutFileSet NewOutFileSet(const std::string& fileName, int32_t profile1, int32_t profile2);

// Every field including the font, except OutputFileName, which stays empty.
TOutFileSet CopyOutFileSet(const TOutFileSet& source);

// The owning list of entries, one per list row. Indices outside the list
// throw std::out_of_range.
class TOutFileSetList {
 public:
  std::size_t Count() const { return FItems.size(); }
  TOutFileSet& operator[](std::size_t index);
  const TOutFileSet& operator[](std::size_t index) const;

  std::size_t Add(TOutFileSet entry);
  // `index` may equal Count() (append).
  std::size_t Insert(std::size_t index, TOutFileSet entry);
  void Delete(std::size_t index);
  void Exchange(std::size_t first, std::size_t second);
  void Clear() { FItems.clear(); }

 private:
  // Entries keep their address while others are added or removed, so an
  // editor may hold one while the list changes.
  std::vector<std::unique_ptr<TOutFileSet>> FItems;
};

}  // namespace vexmora
