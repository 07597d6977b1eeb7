#pragma once

// The merged output's options: the profile part of a file's composition with
// no per-file settings, the container chosen from the file name, the norm
// always automatic, and the output written with the join flag.

#include <cstdint>
#include <string>

#include "component/option_records.h"

namespace vexmora {

// Bits per second of a profile cell: video plus audio bit rate.
int64_t GetBitRateMerge(const std::string& profileCell);

struct TMergeOutput {
  TOutputOptions Options;  // FileName, FinalFileName and Join still unset
  std::string Ext;         // e.g. ".avi", "_psp.mp4", "_vcd_auto.mpg"
};

// Throws ProfileFormatError for a cell that cannot be parsed.
TMergeOutput ComposeMergeOutput(const std::string& profileCell);

// The merged file for a name shown in the merge row: the name's stem (a
// composed ending such as "_vcd_auto.mpg" counts as the extension) plus `ext`.
std::string MergeOutputPath(const std::string& folder, const std::string& name,
                            const std::string& ext);

// folder/All<ext>, or folder/All<N><ext> for the smallest N >= 1 that does
// not exist when that one does.
std::string FreeMergeFileName(const std::string& folder, const std::string& ext);

}  // namespace vexmora
