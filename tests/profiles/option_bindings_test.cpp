#include "profiles/option_bindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vexmora::test {
namespace {

TEST(OptionBindings, EveryEditorFieldOfAnEntryHasExactlyOneControl) {
  std::set<std::string> controls;
  const std::vector<TOptionBinding>& bindings = OptionBindings();
  for (std::size_t index = 0; index < bindings.size(); ++index) {
    EXPECT_TRUE(controls.insert(bindings[index].Control).second) << bindings[index].Control << " twice";
    for (std::size_t other = index + 1; other < bindings.size(); ++other)
      EXPECT_FALSE(bindings[index].Field == bindings[other].Field)
          << bindings[index].Control << " and " << bindings[other].Control << " show one field";
  }
  // Norm and aspect, volume (2), crop (5), pad (5), filters (9), picture (6),
  // text (4) and time stamps: every field of an entry but the files, the
  // profile choice, the clip and the font, which the editor keeps itself.
  EXPECT_EQ(bindings.size(), 34u);
}

TEST(OptionBindings, FieldsFollowTheBoxOfTheirGroup) {
  struct Case {
    const char* Control;
    const char* EnabledBy;  // nullptr: always enabled
  };
  const Case cases[] = {
      {"edtAudioVolume", "chkAudioVolume"}, {"edtCropTop", "chkCrop"},      {"edtCropRight", "chkCrop"},
      {"edtPadLeft", "chkPad"},             {"edtScale", "chkScale"},       {"edtRotate", "chkRotate"},
      {"edtSetPTS", "chkSetPTS"},           {"edtImageFile", "chkAddImage"}, {"btnTransparentColor", "chkAddImage"},
      {"sEdAddImageTop", "chkAddImage"},    {"edtHookTxt", "chkAddTxt"},    {"sEdAddTextLeft", "chkAddTxt"},
      {"chkAddImage", nullptr},             {"chkAddTxt", nullptr},         {"grpNorm", nullptr},
      {"chkCrop", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Control);
    bool found = false;
    for (const TOptionBinding& binding : OptionBindings()) {
      if (std::string(binding.Control) != c.Control) continue;
      found = true;
      EXPECT_EQ(binding.EnabledBy == nullptr, c.EnabledBy == nullptr);
      if (binding.EnabledBy != nullptr && c.EnabledBy != nullptr) {
        EXPECT_STREQ(binding.EnabledBy, c.EnabledBy);
      }
    }
    EXPECT_TRUE(found);
  }
  // The buttons of the overlays follow their boxes too.
  EXPECT_EQ(OptionEnablingRules().size(), 3u);
}

TEST(OptionBindings, CheckBoxesHaveTheirCaptionFieldsHaveNone) {
  const TOutputSettingsTexts texts;
  for (const TOptionBinding& binding : OptionBindings()) {
    SCOPED_TRACE(binding.Control);
    if (binding.Kind != TControlKind::CheckBox) {
      EXPECT_EQ(binding.Caption, nullptr);
    }
  }
  for (const TOptionBinding& binding : OptionBindings())
    if (std::string(binding.Control) == "chkCopyTimestamp") {
      EXPECT_EQ(texts.*binding.Caption, texts.CopyTimestamp);
    }
}

}  // namespace
}  // namespace vexmora::test
