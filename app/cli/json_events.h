#pragma once

// The events of a command-line conversion as JSON lines, for other programs
// to read: one object a line, written and flushed as it happens.

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace vexmora {

struct TJsonField {
  std::string Name;
  std::variant<std::string, int64_t> Value;
};

// {"event":"<event>",<fields in order>}
std::string JsonEventLine(const std::string& event, const std::vector<TJsonField>& fields);

// A JSON string literal of UTF-8 text; other bytes become U+FFFD.
std::string JsonString(const std::string& text);

class TJsonEvents {
 public:
  explicit TJsonEvents(std::FILE* stream) : FStream(stream) {}
  void Emit(const std::string& event, const std::vector<TJsonField>& fields) const;

 private:
  std::FILE* FStream;
};

}  // namespace vexmora
