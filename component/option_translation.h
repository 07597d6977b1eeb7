#pragma once

#include "component/option_records.h"

namespace vexmora {

class TFFmpeg;

// The input record's settings, applied before the input is opened.
void ApplyInputOptions(TFFmpeg& task, const TInputOptions& options, bool codecPass);

// The output record's settings up to the creation of the output, in the
// order the engine needs them (codecs, presets, general options, the record's
// own fields, size, filters, hook).
void ApplyOutputOptions(TFFmpeg& task, const TOutputOptions& options);

// The record's recording time stamp in seconds since 1970 (UTC), or -1.
int64_t OutputTimeStamp(double dateTime);

}  // namespace vexmora
