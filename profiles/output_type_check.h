#pragma once

// Whether a profile's container (field 2 of its profile string) and output
// type (field 4) make one output file inside the output folder, whatever
// group the profile is in. The container is handed to the muxer, the output
// type becomes the file's extension; neither may reach outside the folder
// or into a second file.

#include <string>

namespace vexmora {

// Why the pair cannot be used: a "|", a path separator or a control
// character in either (a newline would end up in the file name), or a muxer
// that does not write one file of its own (tee, segment, image sequences,
// network streams). The muxer is the container's,
// or, for an empty container or one the composition ignores (longer than 18
// characters), the one the output type's extension names. Empty when both
// are sound.
std::string ProfileOutputProblem(const std::string& container, const std::string& outputType);

}  // namespace vexmora
