#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "profiles/profile_options.h"
#include "profiles/profile_scrambler.h"
#include "tests/fixtures/file_contents.h"

namespace vexmora::test {

// The selections of a profile string, in file order.
struct TProfileFields {
  std::string Title = "Test profile";
  std::string Caption = "mp4";
  std::string Image = "1";
  std::string Type = "MP4";
  std::string Resolution = "320*240";
  std::string VideoEncoder = "h264";
  std::string FrameRate = "25";
  std::string VideoBitRate = "800";
  std::string SampleRate = "44100";
  std::string AudioEncoder = "aac";
  std::string Channels = "2";
  std::string AudioBitRate = "128";
  std::string Lists = "Original|320*240&h264|mpeg4&Original|25&800&44100|48000&aac&1|2&96|128";
};

inline std::string ProfileStringOf(const TProfileFields& f) {
  return f.Title + "||" + f.Caption + "||" + f.Image + "&" + f.Type + "@" + f.Resolution + "&" +
         f.VideoEncoder + "&" + f.FrameRate + "&" + f.VideoBitRate + "&" + f.SampleRate + "&" +
         f.AudioEncoder + "&" + f.Channels + "&" + f.AudioBitRate + "+" + f.Lists;
}

// Profiles that would not write one file in the output folder: the tee
// muxer naming a second file in the current folder, a line break in the
// output type.
inline TProfileFields TeeIntoASecondFile() {
  TProfileFields f;
  f.Title = "Holiday";
  f.Caption = "tee";
  f.Type = "mp4|holiday.mkv";
  return f;
}
inline TProfileFields LineBreakInTheOutputType() {
  TProfileFields f;
  f.Title = "Newline";
  f.Type = "MP4\nx";
  return f;
}

// One key line of a profile file: the title and the scrambled profile string.
inline std::string ProfileLine(const TProfileFields& f) {
  return f.Title + "=" + EncodeProfileValue(ProfileStringOf(f)) + "\n";
}

inline std::string CellOf(const TProfileFields& f, const std::string& section = "Group") {
  return MakeProfileCell(section, f.Title, ProfileStringOf(f));
}

// An audio-only profile: every video field empty.
inline TProfileFields AudioOnlyFields(const std::string& type, const std::string& encoder) {
  TProfileFields f;
  f.Type = type;
  f.Caption = "";
  f.Resolution = f.VideoEncoder = f.FrameRate = f.VideoBitRate = "";
  f.AudioEncoder = encoder;
  f.Lists = "&&&&44100&" + encoder + "&1|2&128";
  return f;
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

inline std::string ReadTextFile(const std::string& path) {
  return ReadWholeFile(path);
}

}  // namespace vexmora::test
