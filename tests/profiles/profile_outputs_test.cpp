// Outputs of the delivered profiles as a phone, a browser, a DVD player and a
// video editor find them: generated inputs converted the way the program
// composes a list entry's task, then read back with the libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "profiles/profile_store.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/media_readback.h"
#include "tests/fixtures/profile_conversion.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

// How the generated inputs start and what they show.
enum class TInput {
  SoundFirst,    // FLV1 + MP3 whose picture starts 50 ms after the sound
  H264Aac,       // H.264 + AAC, both streams from the start
  SoundLate,     // FLV1 + MP3 whose sound starts 0.52 s after the picture
  Anamorphic,    // H.264 with pixels 4:3 wide (a 16:9 picture in 320x240)
  Titled,        // FLV1 + MP3 with title, artist, album, genre and comment
};

const std::map<std::string, std::string> Tags{
    {"title", "Harbour at Dawn"}, {"artist", "Ada Lindqvist"}, {"album", "Coastlines"},
    {"genre", "Documentary"},     {"comment", "Shot on the north pier"}};

class ProfileOutputs : public ::testing::Test {
 protected:
  void SetUp() override { Store.Load(VEXMORA_TEST_PROFILE_FILE); }

  // A flash-and-beep input (flashes with beeps at 0.8 s and 1.8 s) at the
  // given frame rate: an output at that rate shows every flash on a picture
  // of its own.
  std::string Input(TInput kind, int rateNum = 25, int rateDen = 1) {
    TFlvParams params;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = 2.2;
    params.FrameRateNum = rateNum;
    params.FrameRateDen = rateDen;
    params.GopSize = 250;
    params.Picture = TFlvPicture::Flashes;
    params.Sound = TFlvSound::Beeps;
    switch (kind) {
      case TInput::SoundFirst: params.VideoStartSeconds = 0.05; break;
      case TInput::SoundLate: params.AudioStartSeconds = 0.52; break;
      case TInput::H264Aac:
        params.VideoCodec = TFlvVideoCodec::H264;
        params.AudioCodec = TFlvAudioCodec::Aac;
        break;
      case TInput::Anamorphic:
        params.VideoCodec = TFlvVideoCodec::H264;
        params.Width = 320;
        params.Height = 240;
        params.SampleAspectNum = 4;
        params.SampleAspectDen = 3;
        params.DurationSeconds = 1;
        break;
      case TInput::Titled:
        params.DurationSeconds = 1;
        params.Metadata = {Tags.begin(), Tags.end()};
        break;
    }
    const std::string name = "input" + std::to_string(static_cast<int>(kind)) + "_" + std::to_string(rateNum) + ".flv";
    if (!std::filesystem::exists(Folder.File(name))) WriteFlv(params, Folder.File(name));
    return Folder.File(name);
  }

  // Converts with the delivered profile titled `title`; stops the test when
  // the conversion fails.
  std::string Convert(const std::string& title, const std::string& input,
                      const std::function<void(TOutFileSet&)>& perFile = {}) {
    Last = ConvertWithProfile(Store, title, input, Folder.File("out"), perFile);
    EXPECT_TRUE(Last.Converted) << title << ": " << Last.Failure;
    return Last.Output;
  }

  TProfileStore Store;
  TTempDir Folder;
  TProfileConversion Last;
};

// The flash-to-beep distance of every output stays the input's own, at the
// first and at the last flash; AVI, which keeps no start times, included.
TEST_F(ProfileOutputs, SoundAndPictureKeepTheDistanceTheyHadInTheInput) {
  struct TCase {
    const char* Profile;
    TInput Kind;
    int RateNum = 25, RateDen = 1;  // the profile's own rate
  } cases[] = {
      {"MP4 - H.264 Video", TInput::SoundFirst},
      {"MP4 - H.264 Video", TInput::H264Aac},
      {"MP4 - H.264 Video", TInput::SoundLate},
      {"MKV - Matroska H.264 Video", TInput::SoundFirst},
      {"FLV - Flash Video", TInput::SoundFirst},
      {"AVI - DivX Video", TInput::SoundFirst},
      {"AVI - DivX Video", TInput::SoundLate},
      {"AVI - H.264 Video", TInput::SoundFirst},
      {"WMV - Windows Media Video", TInput::SoundFirst},
      {"3GP - H.263 (176x144)", TInput::SoundFirst, 15},
      {"iPhone - H.264 (480x320)", TInput::SoundFirst, 30000, 1001},
  };
  for (const TCase& c : cases) {
    const std::string input = Input(c.Kind, c.RateNum, c.RateDen);
    SCOPED_TRACE(std::string(c.Profile) + " from " + std::filesystem::path(input).filename().string());
    const std::vector<double> own = SyncOffsets(ReadSyncMarks(input));
    ASSERT_EQ(own.size(), 2u);
    const std::vector<double> offsets = SyncOffsets(ReadSyncMarks(Convert(c.Profile, input)));
    ASSERT_EQ(offsets.size(), own.size());
    EXPECT_NEAR(offsets.front(), own.front(), 0.015);
    EXPECT_NEAR(offsets.back(), own.back(), 0.015);
  }
}

// A player may start at every key frame of an H.264 output: each is an IDR
// picture, and decoding from there reports no error.
TEST_F(ProfileOutputs, EveryKeyFrameOfEveryH264ProfileIsAnIdrPicture) {
  const char* profiles[] = {"MP4 - H.264 Video",         "MOV - QuickTime H.264 Video", "MKV - Matroska H.264 Video",
                            "FLV - Flash Video H.264",   "AVI - H.264 Video",           "iPod Video - H.264 (320x240)",
                            "iPhone - H.264 (480x320)",  "Apple TV - H.264 (640x480)",  "PSP - H.264 (320x240)"};
  // Scene cuts at every flash: the encoders start new pictures there.
  const std::string input = Input(TInput::H264Aac);
  for (const char* profile : profiles) {
    SCOPED_TRACE(profile);
    const TKeyFrames keys = CheckKeyFrames(Convert(profile, input));
    EXPECT_GE(keys.Count, 2);
    EXPECT_EQ(keys.WithoutIdr, 0);
    EXPECT_EQ(keys.SeeksLanded, keys.Count);
    EXPECT_EQ(keys.DecodeErrors, 0) << (keys.ErrorLines.empty() ? "" : keys.ErrorLines.front());
  }
}

// What each device plays: Baseline (no CABAC, no B-pictures) for the iPod,
// the iPhone and the PSP, at most Main for the Apple TV, within its level.
TEST_F(ProfileOutputs, DeviceProfilesStayWithinTheirDevicesH264ProfileAndLevel) {
  struct TCase {
    const char* Profile;
    int MaxProfileIdc;  // 66 Baseline, 77 Main
    int MaxLevelIdc;
  } cases[] = {
      {"iPod Video - H.264 (320x240)", 66, 13},
      {"iPhone - H.264 (480x320)", 66, 30},
      {"PSP - H.264 (320x240)", 66, 30},
      {"Apple TV - H.264 (640x480)", 77, 31},
  };
  const std::string input = Input(TInput::H264Aac);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Profile);
    const TH264Info info = ReadH264Info(Convert(c.Profile, input));
    for (const std::string& warning : Last.Warnings) EXPECT_EQ(warning.find("level limit"), std::string::npos) << warning;
    ASSERT_TRUE(info.Found);
    EXPECT_LE(info.ProfileIdc, c.MaxProfileIdc);
    EXPECT_GT(info.LevelIdc, 0);
    EXPECT_LE(info.LevelIdc, c.MaxLevelIdc);
    if (c.MaxProfileIdc == 66) {
      EXPECT_TRUE(info.Constrained);
      EXPECT_FALSE(info.Cabac);
      EXPECT_EQ(info.BPictures, 0);
    }
  }
}

// A browser or a phone starts playing before the whole file has arrived.
TEST_F(ProfileOutputs, EveryMp4FamilyOutputPutsItsIndexFirst) {
  const char* profiles[] = {"MP4 - H.264 Video",
                            "MP4 - MPEG-4 Video",
                            "MOV - QuickTime H.264 Video",
                            "3GP - H.263 (176x144)",
                            "3G2 - MPEG-4 (176x144)",
                            "iPod Video - MPEG-4 (320x240)",
                            "iPod Video - H.264 (320x240)",
                            "iPhone - H.264 (480x320)",
                            "Apple TV - H.264 (640x480)",
                            "PSP - MPEG-4 (320x240)",
                            "PSP - H.264 (320x240)",
                            "M4A - MPEG-4 Audio"};
  const std::string input = Input(TInput::Titled);
  for (const char* profile : profiles) {
    SCOPED_TRACE(profile);
    const std::vector<std::string> boxes = TopLevelBoxes(Convert(profile, input));
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov, mdat);
  }
}

// Disc players size their buffers from what the stream declares: the
// standard's sizes, without the muxer's warning that none was given.
TEST_F(ProfileOutputs, DiscOutputsDeclareTheirStandardsBuffers) {
  struct TCase {
    const char* Profile;
    int VideoId;                // of the system header entry
    int VideoBound, AudioBound;  // bytes; 0: not declared
    int64_t VideoBufferBits;
  } cases[] = {
      {"VCD - Video CD", 0xE0, 46 * 1024, 4 * 1024, 327680},
      {"SVCD - Super Video CD", 0xE0, 230 * 1024, 4 * 1024, 1835008},
      {"DVD - DVD Video", 0xB9, 230 * 1024, 0, 1835008},
      {"VOB - DVD Video Object", 0xE0, 230 * 1024, 0, 1835008},
  };
  const std::string input = Input(TInput::SoundFirst);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Profile);
    const std::string output = Convert(c.Profile, input);
    for (const std::string& warning : Last.Warnings) EXPECT_EQ(warning.find("VBV"), std::string::npos) << warning;
    const TProgramStreamBuffers buffers = ReadProgramStreamBuffers(output);
    EXPECT_EQ(buffers.VideoBufferBits, c.VideoBufferBits);
    ASSERT_EQ(buffers.StreamBounds.count(c.VideoId), 1u);
    EXPECT_EQ(buffers.StreamBounds.at(c.VideoId), c.VideoBound);
    if (c.AudioBound > 0) {
      EXPECT_EQ(buffers.StreamBounds.at(0xC0), c.AudioBound);
    }
  }
}

// Every sound frame of a DVD plays at its own time: where the muxer starts
// an AC-3 frame in the last bytes of a packet, players and editors read back
// no two frames with one time (they used to report "non monotonically
// increasing dts"). 18 s of sound is long enough for such packets in both.
TEST_F(ProfileOutputs, DvdOutputsGiveEverySoundFrameATimeOfItsOwn) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 18;
  params.Sound = TFlvSound::Beeps;
  WriteFlv(params, Folder.File("long.flv"));
  for (const char* profile : {"DVD - DVD Video", "VOB - DVD Video Object"}) {
    SCOPED_TRACE(profile);
    const std::string output = Convert(profile, Folder.File("long.flv"));
    EXPECT_EQ(RepeatedAudioTimes(output), std::vector<double>{});
    const TAC3PacketCount packets = CountAC3Packets(output);
    EXPECT_GT(packets.Untimed, 0) << "no frame started in the last bytes of a packet";
    EXPECT_GT(packets.Timed, 20 * packets.Untimed);
    const TStreamEnds ends = ReadStreamEnds(output);  // no sound lost
    EXPECT_NEAR(ends.Audio, ends.Video, 0.1);
  }
}

// Players and libraries show the source's title and artist, and name the
// program that wrote the file.
TEST_F(ProfileOutputs, TheInputsTagsAndTheWriterReachEveryContainerWithFieldsForThem) {
  struct TCase {
    const char* Profile;
    std::vector<const char*> Keys;  // of Tags, as the container reads them back
    const char* WriterKey;          // nullptr: the container has no field for it
  } cases[] = {
      {"MP4 - H.264 Video", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"MOV - QuickTime H.264 Video", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"MKV - Matroska H.264 Video", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"FLV - Flash Video", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"AVI - DivX Video", {"title", "artist", "genre", "comment"}, "software"},
      {"WMV - Windows Media Video", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"3GP - H.263 (176x144)", {"title", "artist", "album", "genre", "comment"}, nullptr},
      {"MP3 - MPEG Layer-3 Audio", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"M4A - MPEG-4 Audio", {"title", "artist", "album", "genre", "comment"}, "encoder"},
      {"OGG - Ogg Vorbis Audio", {"title", "artist", "album", "genre", "comment"}, "encoder"},
  };
  const std::string input = Input(TInput::Titled);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Profile);
    const std::string output = Convert(c.Profile, input);
    // The libraries do not read the 3GPP asset boxes back.
    const bool assets = std::filesystem::path(output).extension() == ".3gp";
    const std::map<std::string, std::string> tags = assets ? Read3gppTags(output) : ReadTags(output);
    for (const char* key : c.Keys) {
      ASSERT_EQ(tags.count(key), 1u) << key;
      EXPECT_EQ(tags.at(key), Tags.at(key));
    }
    if (c.WriterKey != nullptr) {
      ASSERT_EQ(tags.count(c.WriterKey), 1u);
      EXPECT_EQ(tags.at(c.WriterKey), std::string("Vexmora ") + VEXMORA_VERSION);
    }
    for (const auto& [key, value] : tags) EXPECT_EQ(value.rfind("Lavf", 0), std::string::npos) << key;
  }
}

// Padding adds pixels of the picture's own shape; a picture of wide pixels
// keeps them.
TEST_F(ProfileOutputs, PaddingAndWidePixelsKeepThePicturesAspect) {
  auto pad = [](int top, int bottom, int left, int right) {
    return [=](TOutFileSet& entry) {
      entry.chkPadChecked = true;
      entry.edtPadTopText = std::to_string(top);
      entry.edtPadBottomText = std::to_string(bottom);
      entry.edtPadLeftText = std::to_string(left);
      entry.edtPadRightText = std::to_string(right);
    };
  };
  struct TCase {
    const char* Name;
    TInput Kind;
    std::function<void(TOutFileSet&)> PerFile;
    int Width, Height;
    AVRational SampleAspect;
  } cases[] = {
      {"square pixels, padded above and below", TInput::Titled, pad(30, 30, 0, 0), 160, 180, {1, 1}},
      {"wide pixels", TInput::Anamorphic, nullptr, 320, 240, {4, 3}},
      {"wide pixels, padded left and right", TInput::Anamorphic, pad(0, 0, 40, 40), 400, 240, {4, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TVideoShape shape = ReadVideoShape(Convert("MP4 - MPEG-4 Video", Input(c.Kind), c.PerFile));
    EXPECT_EQ(shape.Width, c.Width);
    EXPECT_EQ(shape.Height, c.Height);
    const AVRational stored = shape.SampleAspect.num > 0 ? shape.SampleAspect : AVRational{1, 1};
    EXPECT_EQ(av_cmp_q(stored, c.SampleAspect), 0) << stored.num << ":" << stored.den;
  }
}

// The written rate is the profile's, NTSC rates exactly.
TEST_F(ProfileOutputs, TheWrittenFrameRateIsTheProfiles) {
  struct TCase {
    const char* Profile;
    AVRational Rate;
  } cases[] = {
      {"PSP - MPEG-4 (320x240)", {30000, 1001}},
      {"iPhone - H.264 (480x320)", {30000, 1001}},
      {"Apple TV - H.264 (640x480)", {30000, 1001}},
      {"3GP - H.263 (176x144)", {15, 1}},
      {"WMV - Windows Media Video (320x240)", {25, 1}},
  };
  const std::string input = Input(TInput::Titled);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Profile);
    const TVideoShape shape = ReadVideoShape(Convert(c.Profile, input));
    EXPECT_EQ(av_cmp_q(shape.FrameRate, c.Rate), 0) << shape.FrameRate.num << "/" << shape.FrameRate.den;
  }
}

// Flash-era players seek in an FLV before it has loaded, from the key
// frames listed in its metadata.
TEST_F(ProfileOutputs, FlvOutputsListTheirKeyFramesInTheirMetadata) {
  const std::string input = Input(TInput::H264Aac);
  for (const char* profile : {"FLV - Flash Video", "FLV - Flash Video H.264"}) {
    SCOPED_TRACE(profile);
    const std::string output = Convert(profile, input);
    const TFlvKeyFrameIndex index = ReadFlvKeyFrameIndex(output);
    ASSERT_TRUE(index.Found);
    EXPECT_EQ(static_cast<int>(index.Times.size()), CheckKeyFrames(output).Count);
    ASSERT_EQ(index.Positions.size(), index.Times.size());
    const auto size = static_cast<double>(std::filesystem::file_size(output));
    for (size_t i = 0; i < index.Times.size(); ++i) {
      EXPECT_GT(index.Positions[i], 0);
      EXPECT_LT(index.Positions[i], size);
      if (i > 0) {
        EXPECT_GT(index.Times[i], index.Times[i - 1]);
        EXPECT_GT(index.Positions[i], index.Positions[i - 1]);
      }
    }
  }
}

}  // namespace
}  // namespace vexmora::test
