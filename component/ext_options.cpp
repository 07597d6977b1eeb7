/*
 * Turns a text of extra options into name and value pairs and hands them to a task one category at
 * a time. The text is trimmed and its line breaks are made uniform before it is split, so the
 * splitter looks for '\n' only. ApplyExtOptions parses the whole text again on each call and keeps
 * the written order within a category.
 */
#include "component/ext_options.h"

#include "engine/conversion_task.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// Trimmed of blanks and control characters at both ends.
std::string TrimControls(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

std::string NormaliseLineBreaks(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 6, "<CRLF>") == 0) {
      result += '\n';
      // The loop's own ++i skips the sixth character of the marker.
      i += 5;
    } else if (text[i] == '\r') {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

std::vector<TExtOption> ParseExtOptions(const std::string& text) {
  std::vector<TExtOption> options;
  const std::string normalised = NormaliseLineBreaks(TrimControls(text));
  if (normalised.empty()) return options;
  size_t start = 0;
  while (start <= normalised.size()) {
    const size_t end = std::min(normalised.find('\n', start), normalised.size());
    const std::string line = normalised.substr(start, end - start);
    const size_t equals = line.find('=');
    // Only the first '=' splits: "a=b=c" gives the name "a" and the value "b=c". Without one, the
    // whole line is the name and the value is empty.
    options.push_back({LowerText(line.substr(0, equals)),
                       equals == std::string::npos ? std::string() : line.substr(equals + 1)});
    start = end + 1;
  }
  return options;
}

// Names are compared in lower case, as ParseExtOptions delivers them.
TExtOptionCategory CategoryOf(const std::string& name) {
  if (name == "newvideo" || name == "newaudio" || name == "newsubtitle") return ocNewStream;
  if (name == "apre" || name == "vpre" || name == "spre") return ocPreset;
  if (name == "acodec" || name == "vcodec" || name == "scodec") return ocCodec;
  if (name == "s") return ocSize;
  if (name == "vfilters") return ocFilter;
  return ocGeneral;
}

void ApplyExtOptions(TCustomFFmpeg& task, const std::string& text, TExtOptionCategory category) {
  for (const TExtOption& option : ParseExtOptions(text))
    if (CategoryOf(option.Name) == category) task.SetOption(option.Name, option.Value);
}

}  // namespace vexmora
