#pragma once

// The text conversions are shared with the editors.
#include "profiles/ui/qt_text.h"
