// Which inputs a profile that keeps the streams takes, and the profile a
// refusal names instead, over the delivered profile file.

#include "profiles/stream_copy_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "profiles/output_composition.h"
#include "profiles/profile_options.h"
#include "profiles/profile_store.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

class StreamCopyFit : public ::testing::Test {
 protected:
  void SetUp() override { Store.Load(VEXMORA_TEST_PROFILE_FILE); }

  // The delivered profile of that title, composed for a plain entry.
  TOutputOptions Composed(const std::string& title, const std::function<void(TOutFileSet&)>& edit = {}) {
    for (int32_t column = 0; column < Store.Table().ColumnCount(); ++column)
      for (int32_t row = 0; !Store.Table().Cell(column, row).empty(); ++row) {
        const std::string& cell = Store.Table().Cell(column, row);
        if (SplitProfileCell(cell).Key != title) continue;
        TOutFileSet entry = NewOutFileSet("/in/clip.flv", column, row);
        if (edit) edit(entry);
        return ComposeOutputOptions(entry, cell, ClipStateOf(entry), {Dir.Path(), nullptr}).Options;
      }
    ADD_FAILURE() << "no profile " << title;
    return {};
  }

  TProfileStore Store;
  TTempDir Dir;
};

constexpr const char* KeepMp4 = "MP4 - keep original video and sound";
constexpr const char* KeepMkv = "MKV - keep original video and sound";
constexpr const char* KeepMov = "MOV - keep original video and sound";
constexpr const char* KeepMp3 = "MP3 - keep original sound";
constexpr const char* KeepM4a = "M4A - keep original sound";

TEST(ContainerKeeps, WhatPlayersOfEachContainerPlay) {
  const struct {
    const char* Container;
    AVCodecID Codec;
    bool Kept;
  } cases[] = {
      {"mp4", AV_CODEC_ID_H264, true},         {"mp4", AV_CODEC_ID_AAC, true},
      {"mp4", AV_CODEC_ID_MP3, true},          {"mp4", AV_CODEC_ID_VP6F, false},
      {"mp4", AV_CODEC_ID_FLV1, false},        {"mp4", AV_CODEC_ID_NELLYMOSER, false},
      {"mp4", AV_CODEC_ID_SPEEX, false},       {"mp4", AV_CODEC_ID_ADPCM_SWF, false},
      // The MOV muxer writes Nellymoser and Speex, but nothing plays them there.
      {"mov", AV_CODEC_ID_NELLYMOSER, false},  {"mov", AV_CODEC_ID_SPEEX, false},
      {"mov", AV_CODEC_ID_H264, true},         {"ipod", AV_CODEC_ID_AAC, true},
      {"ipod", AV_CODEC_ID_MP3, false},        {"mp3", AV_CODEC_ID_MP3, true},
      {"mp3", AV_CODEC_ID_AAC, false},         {"matroska", AV_CODEC_ID_VP6F, true},
      {"matroska", AV_CODEC_ID_FLV1, true},    {"matroska", AV_CODEC_ID_SPEEX, true},
      {"matroska", AV_CODEC_ID_NELLYMOSER, false}, {"matroska", AV_CODEC_ID_ADPCM_SWF, false},
      {"webm", AV_CODEC_ID_VP9, true},         {"webm", AV_CODEC_ID_H264, false},
      {"avi", AV_CODEC_ID_MP3, true},          {"no such muxer", AV_CODEC_ID_MP3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContainerKeeps(c.Container, c.Codec), c.Kept) << c.Container << " " << avcodec_get_name(c.Codec);
}

// Each refusal says what the container cannot hold and names the profile
// that takes the file: one that keeps it when there is one, else one of the
// same type that converts it.
TEST_F(StreamCopyFit, RefusalsNameTheProfileThatTakesTheFile) {
  const struct {
    const char* Profile;
    TInputCodecs Codecs;
    std::string Reason;  // empty: taken
  } cases[] = {
      {KeepMp4, {AV_CODEC_ID_H264, AV_CODEC_ID_AAC}, ""},
      {KeepMp4, {AV_CODEC_ID_H264, AV_CODEC_ID_MP3}, ""},
      {KeepMp4, {AV_CODEC_ID_H264, AV_CODEC_ID_NONE}, ""},
      {KeepMp4, {AV_CODEC_ID_VP6F, AV_CODEC_ID_MP3},
       "MP4 cannot hold its VP6 video unchanged; choose \"" + std::string(KeepMkv) +
           "\" (Keep original), which keeps it"},
      {KeepMp4, {AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3},
       "MP4 cannot hold its Sorenson Spark (FLV1) video unchanged; choose \"" + std::string(KeepMkv) +
           "\" (Keep original), which keeps it"},
      {KeepMov, {AV_CODEC_ID_H264, AV_CODEC_ID_SPEEX},
       "MOV cannot hold its Speex sound unchanged; choose \"" + std::string(KeepMkv) +
           "\" (Keep original), which keeps it"},
      // Nothing keeps Nellymoser sound: a MOV profile that converts it.
      {KeepMov, {AV_CODEC_ID_H264, AV_CODEC_ID_NELLYMOSER},
       "MOV cannot hold its Nellymoser sound unchanged; choose \"MOV - QuickTime H.264 Video\" (MP4 / MOV / MKV "
       "Video), which converts it"},
      {KeepMkv, {AV_CODEC_ID_VP6F, AV_CODEC_ID_ADPCM_SWF},
       "MKV cannot hold its Flash ADPCM sound unchanged; choose \"MKV - Matroska H.264 Video\" (MP4 / MOV / MKV "
       "Video), which converts it"},
      {KeepMkv, {AV_CODEC_ID_FLV1, AV_CODEC_ID_SPEEX}, ""},
      {KeepMp3, {AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3}, ""},
      {KeepMp3, {AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
       "MP3 cannot hold its AAC sound unchanged; choose \"" + std::string(KeepM4a) +
           "\" (Keep original), which keeps it"},
      {KeepM4a, {AV_CODEC_ID_H264, AV_CODEC_ID_AAC}, ""},
      {KeepM4a, {AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3},
       "M4A cannot hold its MP3 sound unchanged; choose \"" + std::string(KeepMp3) +
           "\" (Keep original), which keeps it"},
      {KeepM4a, {AV_CODEC_ID_FLV1, AV_CODEC_ID_NONE}, "it has no sound to keep"},
      // Profiles that encode take anything.
      {"MP4 - H.264 Video", {AV_CODEC_ID_VP6F, AV_CODEC_ID_NELLYMOSER}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Profile) + " " + avcodec_get_name(c.Codecs.Video) + "+" +
                 avcodec_get_name(c.Codecs.Audio));
    const TOutputOptions out = Composed(c.Profile);
    EXPECT_EQ(StreamCopyRefusal(out, c.Codecs, Store.Table()), c.Reason);
  }
}

// Settings that need the decoded pictures or sound cannot go with a kept stream.
TEST_F(StreamCopyFit, EditsOfTheKeptStreamsAreRefused) {
  const TInputCodecs h264Aac{AV_CODEC_ID_H264, AV_CODEC_ID_AAC};
  const std::string pictures =
      "its pictures cannot be changed (text, picture, filters, size, crop or pad) while the video is kept as it is";
  const std::string volume = "its volume cannot be changed while the sound is kept as it is";
  const struct {
    const char* Name;
    const char* Profile;
    std::function<void(TOutFileSet&)> Edit;
    std::string Reason;
  } cases[] = {
      {"text", KeepMkv, [](TOutFileSet& e) { e.chkHookTxtChecked = true; }, pictures},
      {"flip", KeepMp4, [](TOutFileSet& e) { e.chkVertFlipChecked = true; }, pictures},
      {"crop", KeepMov,
       [](TOutFileSet& e) {
         e.chkCropChecked = true;
         e.edtCropTopText = std::string("8");
       },
       pictures},
      {"volume", KeepM4a,
       [](TOutFileSet& e) {
         e.chkAudioVolumeChecked = true;
         e.edtAudioVolumeText = "512";
       },
       volume},
      {"volume unchanged", KeepM4a,
       [](TOutFileSet& e) {
         e.chkAudioVolumeChecked = true;
         e.edtAudioVolumeText = "256";
       },
       ""},
      {"a clip", KeepMp4,
       [](TOutFileSet& e) {
         e.chkCutClipChecked = true;
         e.trcPreviewSelStart = 1000000;
         e.trcPreviewSelEnd = 2000000;
       },
       ""},
      {"flip on a sound-only profile", KeepMp3, [](TOutFileSet& e) { e.chkVertFlipChecked = true; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TInputCodecs codecs = std::string(c.Profile) == KeepMp3 ? TInputCodecs{AV_CODEC_ID_H264, AV_CODEC_ID_MP3} : h264Aac;
    EXPECT_EQ(StreamCopyRefusal(Composed(c.Profile, c.Edit), codecs, Store.Table()), c.Reason);
  }
}

}  // namespace
}  // namespace vexmora::test
