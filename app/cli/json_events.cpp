#include "app/cli/json_events.h"

namespace vexmora {

namespace {

// The length of the UTF-8 sequence starting at `at`, 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      out += "\\ufffd";  // a file name need not be UTF-8; JSON text must be
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out + "\"";
}

std::string JsonEventLine(const std::string& event, const std::vector<TJsonField>& fields) {
  std::string line = "{\"event\":" + JsonString(event);
  for (const TJsonField& field : fields) {
    line.append(",").append(JsonString(field.Name)).append(":");
    if (const auto* text = std::get_if<std::string>(&field.Value))
      line += JsonString(*text);
    else
      line += std::to_string(std::get<int64_t>(field.Value));
  }
  return line + "}";
}

void TJsonEvents::Emit(const std::string& event, const std::vector<TJsonField>& fields) const {
  std::fprintf(FStream, "%s\n", JsonEventLine(event, fields).c_str());
  std::fflush(FStream);
}

}  // namespace vexmora
