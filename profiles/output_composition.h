#pragma once

// Turns a list entry and its profile into the option records of its task:
// the profile's selections, the entry's own settings, fixed rules keyed on the
// output type and the encoder words, and the output names.

#include <cstdint>
#include <memory>
#include <string>

#include "component/option_records.h"
#include "platform/bitmap.h"
#include "profiles/out_file_set.h"
#include "profiles/output_names.h"

namespace vexmora {

// The encoder word of a profile that keeps a stream as it is (the engine's
// stream copy).
inline constexpr const char* StreamCopyWord = "copy";

// The option editor's clip: a clip applies only when the trim box is enabled
// and ticked and the start lies before the end (microseconds).
struct TClipState {
  bool Enabled = false;
  bool Checked = false;
  int64_t Start = 0;
  int64_t End = 0;

  bool Holds() const { return Enabled && Checked && Start < End; }
};

// The clip state an entry restores in the option editor: the trim box is
// enabled only when a clip end was stored, it is positive and after the start.
TClipState ClipStateOf(const TOutFileSet& entry);

// Where the outputs go and which names the list already uses.
struct TOutputNaming {
  std::string OutputFolder;
  TNameInList NameInList;  // may be empty: no row uses any name
};

// The output options and the overlay picture they point at. The picture
// belongs to the task built from the options: keep this object (or move the
// picture out) for as long as the task lives.
struct TComposedOutput {
  TOutputOptions Options;
  std::unique_ptr<TBitmap> Image;  // Options.FBitmapImg points here
};

// `fileName` is the probed input, `forcedFormat` the format the probe was told
// to use (normally empty).
TInputOptions ComposeInputOptions(const std::string& fileName, const std::string& forcedFormat,
                                  const TClipState& clip);

// Composes the output options of `entry` converted with the profile in
// `profileCell`. Side effects on the entry: OutputFileName takes the final
// name; an add-image file that cannot be read turns the image overlay off
// (box unticked, file name cleared). The temporary output name is chosen from
// what exists in the output folder now; the file is not created here.
// Throws ProfileFormatError for a cell that cannot be parsed, or whose
// container or output type cannot be used (ProfileOutputProblem).
TComposedOutput ComposeOutputOptions(TOutFileSet& entry, const std::string& profileCell,
                                     const TClipState& clip, const TOutputNaming& naming);

// The encoder and muxer names of the composition rules mapped to the names
// this build's libraries use (e.g. "libfaac" to "aac"); other names unchanged.
std::string CurrentEncoderName(const std::string& name);

}  // namespace vexmora
