#include "profiles/output_type_check.h"

#include "medialib/ffmpeg.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// As the composition takes the container: longer names are no container names.
constexpr std::size_t LongestContainerName = 18;

bool HoldsUnsafeCharacter(const std::string& text) {
  for (const char character : text)
    if (character == '|' || character == '/' || character == '\\' || static_cast<unsigned char>(character) < 0x20 ||
        character == 0x7f)
      return true;
  return false;
}

}  // namespace

std::string ProfileOutputProblem(const std::string& container, const std::string& outputType) {
  if (HoldsUnsafeCharacter(container))
    return "the container \"" + container + "\" holds \"|\", a path separator or a control character";
  if (HoldsUnsafeCharacter(outputType))
    return "the output type \"" + outputType + "\" holds \"|\", a path separator or a control character";
  const std::string name = LowerText(container);
  const bool named = !name.empty() && name.size() <= LongestContainerName;
  const AVOutputFormat* muxer = named ? av_guess_format(name.c_str(), nullptr, nullptr)
                                      : av_guess_format(nullptr, ("output." + LowerText(outputType)).c_str(), nullptr);
  // Without a muxer of that name (or for that extension) the output cannot
  // be made at all, and the conversion says so; nothing is written anywhere.
  if (muxer != nullptr && (muxer->flags & AVFMT_NOFILE) != 0)
    return std::string("the container \"") + muxer->name + "\" does not write one file of its own";
  return {};
}

}  // namespace vexmora
