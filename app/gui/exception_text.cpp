/*
 * Ends exception messages with a period where needed; the unsigned cast keeps UTF-8 bytes above
 * 127 from comparing as negative.
 */
#include "app/gui/exception_text.h"

namespace vexmora {

std::string AppExceptionText(const std::string& message) {
  if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return message;
  return message + ".";
}

}  // namespace vexmora
