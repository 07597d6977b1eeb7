#include "app/core/merge_options.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/text_utils.h"
#include "profiles/out_file_set.h"
#include "profiles/output_composition.h"
#include "profiles/output_names.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

// The same cell with another output type, everything else untouched.
std::string CellWithType(const std::string& cell, const std::string& type) {
  TProfileReader reader(cell);
  std::string head;
  for (int field = 0; field < 4; ++field) head += reader.Take(ProfileFieldSeparator) + ProfileFieldSeparator;
  head += reader.Take("&") + "&";
  reader.Skip("@");
  return head + type + "@" + reader.Rest();
}

TOutputOptions ComposeWithoutFileSettings(const std::string& cell, std::string& ext) {
  // A plain entry, not the editable defaults: the merge carries no per-file settings.
  TOutFileSet neutral;
  neutral.FileName = "All";
  TComposedOutput composed = ComposeOutputOptions(neutral, cell, TClipState{}, {});
  ext = composed.Options.FileExt;
  return composed.Options;
}

void ClearOverlays(TOutputOptions& out) {
  const TOutputOptions initial;
  out.EnableCliped = initial.EnableCliped;
  out.FinalFileName.clear();
  CopyOverlaySettings(initial, out);
  out.CustomHook = false;
}

}  // namespace

int64_t GetBitRateMerge(const std::string& profileCell) {
  const TOutputProfileOptions profile = ParseProfileOptions(profileCell);
  const int64_t video = profile.V_BitRate > 0 ? int64_t{profile.V_BitRate} * 1000 : 0;
  const int64_t audio = profile.A_BitRate > 0 ? std::llround(profile.A_BitRate * 1000) : 0;
  return video + audio;
}

TMergeOutput ComposeMergeOutput(const std::string& profileCell) {
  TMergeOutput merge;
  TOutputOptions& out = merge.Options;
  out = ComposeWithoutFileSettings(profileCell, merge.Ext);

  const std::string type = LowerText(ParseProfileOptions(profileCell).Formats);
  // The container follows the file name; only the PSP rule names one.
  out.FileFormat = type == "psp" ? "psp" : "";
  out.NormType = ntAuto;
  out.NormDefault = ntPAL;
  if (type == "rm") {
    // A single file's ".rm" rule drops the audio codec; the merged file keeps
    // what the audio encoder rules gave, which the ".rm10" rule leaves alone.
    std::string ignored;
    out.AudioCodec = ComposeWithoutFileSettings(CellWithType(profileCell, "rm10"), ignored).AudioCodec;
  }
  ClearOverlays(out);
  out.Info = TStreamInfo{};
  out.DisableSubtitle = false;
  out.FileName.clear();
  out.FileExt = merge.Ext;
  return merge;
}

std::string MergeOutputPath(const std::string& folder, const std::string& name,
                            const std::string& ext) {
  return (fs::path(folder) / (OutputNameStem(name) + ext)).string();
}

std::string FreeMergeFileName(const std::string& folder, const std::string& ext) {
  std::error_code error;
  fs::path path = fs::path(folder) / ("All" + ext);
  for (int number = 1; fs::exists(path, error); ++number)
    path = fs::path(folder) / ("All" + std::to_string(number) + ext);
  return path.string();
}

}  // namespace vexmora
