/*
 * Maps library error codes to the sentences shown to the user. Opening errors pick a pattern by
 * code and put the file name in through FillPlaceholder; writing errors append the library's own
 * description instead.
 */
#include "medialib/error_texts.h"

#include <cerrno>

#include "medialib/ffmpeg.h"
#include "medialib/unicode_io.h"

namespace vexmora {

namespace {

// Puts `value` in place of "%s" and turns "%%" into "%".
std::string FillPlaceholder(const std::string& pattern, const std::string& value) {
  // The value is appended and not scanned again, so a file name that itself holds "%s" or "%%"
  // comes out unchanged, which using the name as a format would not ensure.
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A lone '%' at the end, or one before another character, is copied as it is.
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == '%')) {
      text += pattern[i + 1] == 's' ? value : "%";
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace

std::string OpenErrorText(int errorCode, const std::string& name) {
  // Stays in force for codes that the switch does not list.
  const char* pattern = "%s: Error while opening file";
  if (errorCode == NotRegularFileError) return FillPlaceholder("%s: not a regular file", name);
  switch (errorCode) {
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR(EILSEQ):
      pattern = "%s: Unknown format";
      break;
    case AVERROR(EDOM):
      // Each "%%d" reaches the user as "%d", since the pattern still passes through
      // FillPlaceholder.
      pattern =
          "%s: Incorrect image filename syntax.\r\n"
          "Use '%%d' to specify the image number:\r\n"
          "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\r\n"
          "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.";
      break;
    case AVERROR_INVALIDDATA:
    case AVERROR(EINVAL):
      pattern = "%s: Error while parsing header";
      break;
    case AVERROR(ENOMEM):
      pattern = "%s: memory allocation error occurred";
      break;
    case AVERROR(EIO):
    case AVERROR_EOF:
      pattern =
          "%s: I/O error occurred\r\n"
          "Usually that means that input file is truncated and/or corrupted.";
      break;
    case AVERROR(ENOENT):
      pattern = "%s: no such file or directory";
      break;
    default:
      break;
  }
  return FillPlaceholder(pattern, name);
}

std::string ErrorText(int errorCode) {
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  // The return value can be ignored: for a code it does not know, av_strerror still writes a
  // generic text.
  av_strerror(errorCode, reason, sizeof(reason));
  return reason;
}

std::string WriteErrorText(int errorCode, const std::string& what) {
  return what + ": Error while writing output (" + ErrorText(errorCode) + ")";
}

}  // namespace vexmora
