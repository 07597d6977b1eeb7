#include "platform/text_utils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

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

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

std::string FormatTextV(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(length));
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
