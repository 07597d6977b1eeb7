#pragma once

// The message boxes are shared with the editors.
#include "profiles/ui/message_box.h"
