#pragma once

// The text of the message box that shows an exception no handler caught.

#include <string>

namespace vexmora {

// The message with a period added when its last character sorts after "."
// (so a message ending in a letter gets one, "!" or "." stay as they are).
std::string AppExceptionText(const std::string& message);

}  // namespace vexmora
