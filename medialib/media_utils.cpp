#include "medialib/media_utils.h"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "medialib/ffmpeg.h"
#include "medialib/unicode_io.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

constexpr double UnixEpochDateTime = 25569.0;  // 1970-01-01 in days since 1899-12-30
constexpr double SecondsPerDay = 86400.0;

std::string Printf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* pattern, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof(buffer), pattern, args);
  va_end(args);
  return buffer;
}

// Puts `value` in place of "%s" and turns "%%" into "%".
std::string FillPlaceholder(const std::string& pattern, const std::string& value) {
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == '%')) {
      text += pattern[i + 1] == 's' ? value : "%";
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

struct TDateParts {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};

// Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

TDateParts SplitDateTime(double dateTime) {
  const int64_t totalMs = std::llround((dateTime - UnixEpochDateTime) * SecondsPerDay * 1000.0);
  const int64_t msPerDay = 86400000;
  int64_t days = totalMs / msPerDay;
  int64_t msOfDay = totalMs % msPerDay;
  if (msOfDay < 0) {
    msOfDay += msPerDay;
    --days;
  }
  TDateParts parts{};
  CivilFromDays(days, parts.Year, parts.Month, parts.Day);
  parts.Hour = static_cast<int>(msOfDay / 3600000);
  parts.Minute = static_cast<int>(msOfDay / 60000 % 60);
  parts.Second = static_cast<int>(msOfDay / 1000 % 60);
  parts.Millisecond = static_cast<int>(msOfDay % 1000);
  return parts;
}

std::string TagDescription(uint32_t tag) {
  char chars[4];
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    chars[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
    printable = printable && chars[i] >= 32 && chars[i] <= 126;
  }
  if (printable)
    return Printf("%c%c%c%c / 0x%04X", chars[0], chars[1], chars[2], chars[3], tag);
  return Printf("0x%04x", tag);
}

std::string DescribeCodec(AVCodecID id, bool encoder, const char* contextName, uint32_t tag) {
  const AVCodec* codec = encoder ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
  if (codec != nullptr) {
    const std::string longName = TrimText(codec->long_name != nullptr ? codec->long_name : "");
    return longName.empty() ? std::string(codec->name) : Printf("%s(%s)", codec->name, longName.c_str());
  }
  if (id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  if (contextName != nullptr && *contextName != '\0') return TrimText(std::string(contextName).substr(0, 32));
  return TagDescription(tag);
}

}  // namespace

int64_t GetFileSize(const std::string& fileName) {
  std::error_code error;
  const auto fullName = std::filesystem::absolute(fileName, error);
  if (error) return -1;
  const auto size = std::filesystem::file_size(fullName, error);
  return error ? -1 : static_cast<int64_t>(size);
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

std::string SizeToText(int64_t bytes) {
  const auto value = static_cast<double>(bytes);
  if (bytes <= 1024) return Printf("%d Byte", static_cast<int>(bytes));
  if (bytes <= 1048576) return Printf("%.2f KB", value / 1024.0);
  if (bytes <= 1073741824) return Printf("%.2f MB", value / 1048576.0);
  return Printf("%.2f GB", value / 1073741824.0);
}

double LocalTimeOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<double>(local.tm_gmtoff) / SecondsPerDay;
}

double FileTimeToDateTime(int64_t unixSeconds) {
  return static_cast<double>(unixSeconds) / SecondsPerDay + UnixEpochDateTime + LocalTimeOffset();
}

std::string DateTimeToText(double dateTime, const std::string& pattern) {
  const TDateParts parts = SplitDateTime(dateTime);
  struct TToken {
    const char* Text;
    int Width;  // zero-padded to this many digits
    int TDateParts::*Field;
    int Modulo;
  };
  static const TToken tokens[] = {
      {"yyyy", 4, &TDateParts::Year, 0},   {"yy", 2, &TDateParts::Year, 100},
      {"mm", 2, &TDateParts::Month, 0},    {"m", 1, &TDateParts::Month, 0},
      {"dd", 2, &TDateParts::Day, 0},      {"d", 1, &TDateParts::Day, 0},
      {"hh", 2, &TDateParts::Hour, 0},     {"h", 1, &TDateParts::Hour, 0},
      {"nn", 2, &TDateParts::Minute, 0},   {"n", 1, &TDateParts::Minute, 0},
      {"ss", 2, &TDateParts::Second, 0},   {"s", 1, &TDateParts::Second, 0},
      {"zzz", 3, &TDateParts::Millisecond, 0}};
  std::string text;
  for (size_t i = 0; i < pattern.size();) {
    const TToken* match = nullptr;
    for (const TToken& token : tokens) {
      if (pattern.compare(i, std::char_traits<char>::length(token.Text), token.Text) == 0) {
        match = &token;
        break;
      }
    }
    if (match == nullptr) {
      text += pattern[i++];
      continue;
    }
    int value = parts.*(match->Field);
    if (match->Modulo != 0) value %= match->Modulo;
    const std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < match->Width)
      text.append(static_cast<size_t>(match->Width) - digits.size(), '0');
    text += digits;
    i += std::char_traits<char>::length(match->Text);
  }
  return text;
}

std::string DurationToText(int64_t microseconds) {
  if (microseconds == AV_NOPTS_VALUE) return "N/A";
  if (!IsPlausibleDuration(std::abs(microseconds))) return "unknown";
  const int64_t seconds = microseconds / 1000000;
  const int milliseconds = static_cast<int>(microseconds % 1000000 * 1000 / 1000000);
  return Printf("%.2d:%.2d:%.2d.%.3d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60),
                milliseconds);
}

int64_t FrameDuration(AVRational rate) {
  if (rate.num == 0 || rate.den == 0) return 40000;
  return 1000000LL * rate.den / rate.num;
}

std::string OpenErrorText(int errorCode, const std::string& name) {
  const char* pattern = "%s: Error while opening file";
  if (errorCode == NotRegularFileError) return FillPlaceholder("%s: not a regular file", name);
  switch (errorCode) {
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR(EILSEQ):
      pattern = "%s: Unknown format";
      break;
    case AVERROR(EDOM):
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
  av_strerror(errorCode, reason, sizeof(reason));
  return reason;
}

std::string WriteErrorText(int errorCode, const std::string& what) {
  return what + ": Error while writing output (" + ErrorText(errorCode) + ")";
}

std::string MediaTypeName(int mediaType) {
  switch (mediaType) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
  }
}

std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key,
                             const std::string& defaultValue) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key.c_str(), nullptr, 0);
  return entry != nullptr && entry->value != nullptr ? std::string(entry->value) : defaultValue;
}

std::string CodecDescription(const AVCodecContext* context) {
  const bool encoder = context->codec != nullptr && av_codec_is_encoder(context->codec) != 0;
  const char* name = context->codec != nullptr ? context->codec->name : nullptr;
  return DescribeCodec(context->codec_id, encoder, name, context->codec_tag);
}

std::string CodecDescription(const AVCodecParameters* parameters) {
  return DescribeCodec(parameters->codec_id, false, nullptr, parameters->codec_tag);
}

}  // namespace vexmora
