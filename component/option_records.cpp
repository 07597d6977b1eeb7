#include "component/option_records.h"

#include <utility>

extern "C" {
#include <libavutil/avutil.h>
}

namespace vexmora {

static_assert(NoTimeValue == AV_NOPTS_VALUE);

void InitInputOptions(TInputOptions& AOptions) { AOptions = TInputOptions{}; }

void InitOutputOptions(TOutputOptions& AOptions) {
  // Start from a fresh record and carry the overlay group over, so a field
  // added after the group is reset without touching this function.
  TOutputOptions fresh;
  fresh.EnableCliped = AOptions.EnableCliped;
  fresh.FinalFileName = std::move(AOptions.FinalFileName);
  CopyOverlaySettings(AOptions, fresh);
  AOptions = std::move(fresh);
}

}  // namespace vexmora
