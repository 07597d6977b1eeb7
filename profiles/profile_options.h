#pragma once

// Profile strings and the cells of the profile table.
//
// A profile string is "Title||Caption||ImageIndex&Type@" followed by the
// eight current selections (resolution, video encoder, frame rate, video bit
// rate, sample rate, audio encoder, channels, audio bit rate) joined by "&",
// then "+" and the eight choice lists of the profile editor. A table cell is
// "Section||Key||" followed by the profile string.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vexmora {

// A profile string or cell that cannot be read (a non-numeric image index).
class ProfileFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* ProfileFieldSeparator = "||";

// A profile's current selections, as the option composition reads them.
struct TOutputProfileOptions {
  std::string FileFormats;  // container name for the muxer (the caption)
  std::string Formats;      // output type, e.g. "MP4", "psp", "vcd"
  std::string V_Encoder;
  std::string V_Resolution;  // "W*H"; empty = the input's size
  std::string V_FrameRate;   // empty = the input's rate
  int32_t V_BitRate = 0;     // kbit/s; 0 = not set
  int32_t V_Quality = -1;    // constant quality (the encoder's CRF); -1 = rated by V_BitRate
  std::string A_Encoder;
  int32_t A_SampleRate = 44100;
  uint8_t A_Channel = 2;
  double A_BitRate = 64;  // kbit/s

  bool operator==(const TOutputProfileOptions&) const = default;
};

// The video bit rate field may instead hold a constant quality: "q" and the
// encoder's quality number (its CRF, lower is better). Older readers take
// such a field for "no bit rate set", and older editors keep it as a choice
// like any other, so profile files stay readable both ways.
inline constexpr char QualityPrefix = 'q';
// The quality number of a "q<N>" text, -1 for any other text.
int32_t QualityOf(const std::string& videoBitRateText);
std::string QualityText(int32_t quality);

// Parses a table cell. Throws ProfileFormatError when the image index is not
// an integer; every other field falls back to its default.
TOutputProfileOptions ParseProfileOptions(const std::string& cell);

// The three parts of a table cell. A cell without its separators gives empty
// parts from the first missing one on.
struct TProfileCell {
  std::string Section;
  std::string Key;
  std::string ProfileString;
};
TProfileCell SplitProfileCell(const std::string& cell);
std::string MakeProfileCell(const std::string& section, const std::string& key,
                            const std::string& profileString);

// Fields 1 and 2 of a profile string.
std::string ProfileTitle(const std::string& profileString);
std::string ProfileCaption(const std::string& profileString);
// Field 3: the text between the second "||" and the following "&". Throws
// ProfileFormatError when it is not an integer.
int32_t ProfileImageIndex(const std::string& profileString);

// Why a profile string would not read back as written: a field missing, a
// field holding a separator of the profile text or a control character
// (ProfileSeparatorIn), choice lists holding "@" or "+", or an image index
// that is no integer. Empty when the string is sound.
std::string ProfileStringProblem(const std::string& profileString);

// The characters the profile text ends its fields at: "|" ("||" after title
// and caption, "|" between the items of a choice list), "&", "@" and "+".
inline constexpr const char* ProfileSeparators = "|&@+";

// The first character of `text` that no field of a profile may hold: one of
// ProfileSeparators, or a control character. Empty when there is none. The
// one check behind every profile text the program writes or lets the user
// type (titles, captions, selections).
std::string ProfileSeparatorIn(const std::string& text);

// Whether a text can be a profile's title or caption: ProfileSeparatorIn
// finds nothing.
bool IsProfileNameText(const std::string& text);

// Reads the text before `separator` and moves past it. When the separator is
// missing nothing is consumed and the result is empty, so later fields of a
// short string fall back to their defaults.
class TProfileReader {
 public:
  explicit TProfileReader(std::string text) : FText(std::move(text)) {}

  std::string Take(const std::string& separator);
  // Skips past the next `separator` (nothing when it is missing).
  void Skip(const std::string& separator) { Take(separator); }
  const std::string& Rest() const { return FText; }

 private:
  std::string FText;
};

}  // namespace vexmora
