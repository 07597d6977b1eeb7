#pragma once

#include <stdexcept>
#include <string>

namespace vexmora {

// Failure of an engine or component operation; the message is the English
// text shown to the user.
class FFmpegException : public std::runtime_error {
 public:
  explicit FFmpegException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vexmora
