#pragma once

// Names of a task's outputs in the output folder. A task writes into a hidden
// temporary file (".~temp" plus a number and the extension) that is renamed to
// its final name when the run has ended.

#include <functional>
#include <string>
#include <vector>

namespace vexmora {

inline constexpr const char* TemporaryOutputPrefix = ".~temp";

// True when a row of the conversion list already uses this output name
// (name and extension, no folder).
using TNameInList = std::function<bool(const std::string& name)>;

// `folder`/.~temp<ext>, or .~temp<N><ext> for the smallest N >= 1 that does not
// exist yet when that one does.
std::string TemporaryOutputPath(const std::string& folder, const std::string& ext);

// Whether a name is one TemporaryOutputPath gives: ".~temp", a number
// without leading zeros or none, then "." and up to ten lower-case letters
// and digits, or one of the composed endings. ".~tempest.doc" or
// ".~temp-notes.txt" are someone else's.
bool IsTemporaryOutputName(const std::string& name);

// The final output name (no folder). A name the entry already carries keeps
// its stem and takes `ext`; otherwise the input's stem plus `ext`, or
// <stem>_<N><ext> for the smallest N >= 1 whose name neither exists in
// `folder` nor is used by a row, nor looks like a temporary (the clean-up
// would take it for one).
std::string FinalOutputName(const std::string& folder, const std::string& ext,
                            const std::string& inputFile, const std::string& keptName,
                            const TNameInList& nameInList);

// The stem of a kept name: without one of the composed endings such as
// "_psp.mp4" or "_vcd_pal.mpg" when it carries one, else without its
// extension. Removing only ".mp4" would add "_psp" once more at every
// recomposition.
std::string OutputNameStem(const std::string& name);

// The endings made of more than an extension that the composition produces.
const std::vector<std::string>& ComposedOutputEndings();

}  // namespace vexmora
