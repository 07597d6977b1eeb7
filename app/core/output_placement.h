#pragma once

// Where a finished output ends up. A final name never replaces a file that is
// already there: when the wanted name is taken the output takes the next free
// "_N" form, chosen and taken in one step, so two programs finishing into one
// folder at the same time cannot take the same name. An output that cannot
// take any final name stays where it was written (the core lists it among
// the kept outputs, which the clean-up of leftover temporaries leaves alone).

#include <functional>
#include <string>

namespace vexmora {

struct TPlacement {
  bool Placed = false;  // the output has its final name
  std::string Name;     // the final name used (Placed), else empty
  std::string Path;     // where the output is now
  std::string Error;    // why no final name could be taken
};

// Moves `temporary` to `folder`/`name`, or to the first free
// "<stem>_N<ending>" (N from 1; the ending may be a composed one such as
// "_psp.mp4") that `usedByOthers` does not claim either. A name the file
// system finds too long is shortened to fit.
TPlacement PlaceOutput(const std::string& temporary, const std::string& folder, const std::string& name,
                       const std::function<bool(const std::string& name)>& usedByOthers);

// The placement of an output whose temporary was gone when its task ended.
TPlacement LostOutput(const std::string& temporary);

// What a row says of a placement that did not go as planned: the name it
// took instead of `wanted`, or why it has none and where the output is.
// Empty when the output took the name wanted.
std::string PlacementNote(const std::string& wanted, const TPlacement& placement);

// "folder/" for "folder"; an empty folder stays empty.
std::string WithTrailingSeparator(const std::string& folder);

}  // namespace vexmora
