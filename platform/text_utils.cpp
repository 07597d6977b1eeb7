#include "platform/text_utils.h"

#include <cstdarg>
#include <cstdio>

#include <algorithm>

namespace vexmora {

std::string TrimText(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string LowerText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return text;
}

std::string FillInText(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string text;
  const std::string* value = values.begin();
  std::size_t from = 0;
  for (std::size_t mark = pattern.find("%s"); mark != std::string::npos; mark = pattern.find("%s", from)) {
    text.append(pattern, from, mark - from);
    if (value != values.end()) text += *value++;
    from = mark + 2;
  }
  return text + pattern.substr(from);
}

std::string PrintfText(const char* pattern, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof(buffer), pattern, args);
  va_end(args);
  return buffer;
}

std::string SplitAtSeparator(std::string& text, const std::string& separator, bool keepRest) {
  const auto position = separator.empty() ? std::string::npos : text.find(separator);
  if (position == std::string::npos) {
    std::string head = text;
    if (keepRest) text.clear();
    return head;
  }
  std::string head = text.substr(0, position);
  if (keepRest) text.erase(0, position + separator.size());
  return head;
}

}  // namespace vexmora
