#include "profiles/out_file_set.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexmora::test {
namespace {

class OutFileSet : public ::testing::Test {
 protected:
  void SetUp() override { ResetDefaultOutFileSet(); }
  void TearDown() override { ResetDefaultOutFileSet(); }
};

TEST_F(OutFileSet, NewEntryStartsFromTheInitialDefaults) {
  const TOutFileSet entry = NewOutFileSet("/in/clip.flv", 3, 4);
  EXPECT_EQ(entry.FileName, "/in/clip.flv");
  EXPECT_EQ(entry.cbxProfile1ItemIndex, 3);
  EXPECT_EQ(entry.cbxProfile2ItemIndex, 4);
  EXPECT_EQ(entry.OutputFileName, "");
  EXPECT_EQ(entry.trcPreviewSelEnd, 0);
  EXPECT_FALSE(entry.chkCutClipChecked);
  EXPECT_EQ(entry.grpNormItemIndex, 0);
  EXPECT_EQ(entry.grpAspectRatioItemIndex, 0);
  EXPECT_FALSE(entry.chkAudioVolumeChecked);
  EXPECT_EQ(entry.edtAudioVolumeText, "256");
  EXPECT_FALSE(entry.chkCropChecked);
  EXPECT_EQ(entry.edtCropRightText, "0");
  EXPECT_FALSE(entry.chkPadChecked);
  EXPECT_EQ(entry.edtPadTopText, "0");
  EXPECT_FALSE(entry.chkVertFlipChecked || entry.chkHoriFlipChecked || entry.chkNegateChecked ||
               entry.chkScaleChecked || entry.chkRotateChecked || entry.chkSetPTSChecked);
  EXPECT_EQ(entry.edtScaleText, "320:240");
  EXPECT_EQ(entry.edtRotateText, "45");
  EXPECT_EQ(entry.edtSetPTSText, "0.5*PTS");
  EXPECT_FALSE(entry.chkAddImageChecked);
  EXPECT_EQ(entry.edtImageFileText, "");
  EXPECT_EQ(entry.sEdAddImageLeftValue, 10);
  EXPECT_EQ(entry.sEdAddImageTopValue, 10);
  EXPECT_EQ(entry.btnTransparentColorColorValue, 0xFFFFFF);
  EXPECT_EQ(entry.edtAlphaBlendValue, 100);
  EXPECT_FALSE(entry.chkHookTxtChecked);
  EXPECT_FALSE(entry.edtHookTxtText.empty());
  EXPECT_EQ(entry.sEdAddTextLeftValue, 10);
  EXPECT_EQ(entry.sEdAddTextTopValue, 10);
  EXPECT_EQ(entry.TextFontDalog, (TTextFont{"Tahoma", 14, 0xFFFFFF, TFontStyles{fsBold}}));
  EXPECT_FALSE(entry.chkCopyTimestampChecked);
}

TEST_F(OutFileSet, SaveAsDefaultChangesLaterEntriesButNotTheirFileOrClip) {
  TOutFileSet edited = NewOutFileSet("/in/a.flv", 1, 2);
  edited.OutputFileName = "a.mp4";
  edited.trcPreviewSelStart = 5;
  edited.trcPreviewSelEnd = 9;
  edited.chkCutClipChecked = true;
  edited.grpNormItemIndex = 2;
  edited.chkPadChecked = true;
  edited.edtPadLeftText = "8";
  edited.chkHookTxtChecked = true;
  edited.edtHookTxtText = "mine";
  edited.TextFontDalog = {"Serif", 20, 0x0000FF, TFontStyles{fsItalic, fsUnderline}};
  SaveAsDefaultOutFileSet(edited);

  const TOutFileSet next = NewOutFileSet("/in/b.flv", 0, 0);
  EXPECT_EQ(next.grpNormItemIndex, 2);
  EXPECT_TRUE(next.chkPadChecked);
  EXPECT_EQ(next.edtPadLeftText, "8");
  EXPECT_EQ(next.edtHookTxtText, "mine");
  EXPECT_EQ(next.TextFontDalog, edited.TextFontDalog);
  EXPECT_EQ(next.FileName, "/in/b.flv");
  EXPECT_EQ(next.OutputFileName, "");
  EXPECT_EQ(next.cbxProfile1ItemIndex, 0);
  EXPECT_EQ(next.trcPreviewSelEnd, 0);
  EXPECT_FALSE(next.chkCutClipChecked);

  // A restart begins with the initial values again.
  ResetDefaultOutFileSet();
  EXPECT_EQ(NewOutFileSet("/in/c.flv", 0, 0).grpNormItemIndex, 0);
}

TEST_F(OutFileSet, CopyTakesEverythingButTheOutputName) {
  TOutFileSet source = NewOutFileSet("/in/a.flv", 4, 5);
  source.OutputFileName = "renamed.avi";
  source.trcPreviewSelEnd = 1234;
  source.chkRotateChecked = true;
  source.TextFontDalog = {"Mono", 9, 0x123456, TFontStyles{fsStrikeOut}};

  TOutFileSet copy = CopyOutFileSet(source);
  EXPECT_EQ(copy.OutputFileName, "");
  copy.OutputFileName = source.OutputFileName;
  EXPECT_EQ(copy, source);
}

TEST_F(OutFileSet, ListOwnsEntriesAndShiftsThemOnDelete) {
  TOutFileSetList list;
  EXPECT_EQ(list.Add(NewOutFileSet("a", 0, 0)), 0u);
  EXPECT_EQ(list.Add(NewOutFileSet("c", 0, 0)), 1u);
  EXPECT_EQ(list.Insert(1, NewOutFileSet("b", 0, 0)), 1u);
  TOutFileSet* last = &list[2];

  list.Delete(0);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0].FileName, "b");
  EXPECT_EQ(&list[1], last);  // entries keep their address
  EXPECT_THROW(list[2], std::out_of_range);
  EXPECT_THROW(list.Delete(2), std::out_of_range);
  EXPECT_THROW(list.Insert(3, TOutFileSet{}), std::out_of_range);

  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace vexmora::test
