/*
 * Holds two fixed tables that tie the option editor's controls, by name, to settings fields and to
 * the boxes that switch them on. Binding rows use member pointers, so code walking the table can
 * apply one row to whichever TOutFileSet it has at hand. A box named as enabler in either table
 * has a binding row of its own, which gives its checked state a field.
 */
#include "profiles/option_bindings.h"

namespace vexmora {

namespace {

using S = TOutFileSet;
using T = TOutputSettingsTexts;
using K = TControlKind;

}  // namespace

// Rows are grouped by page in TOptionPage order, and a box stands before the controls it enables.
// Kind must agree with the field's type, which the compiler does not check: CheckBox goes with
// bool, Text and DigitsText with std::string, and Number, Choice and Color with int32_t.
const std::vector<TOptionBinding>& OptionBindings() {
  // Rows are filled by position, so a nullptr caption is needed to reach EnabledBy: edtCropTop
  // passes nullptr, then "chkCrop". Omitted trailing values fall back to nullptr, which leaves
  // grpNorm without a caption and always enabled.
  static const std::vector<TOptionBinding> bindings{
      {"grpNorm", K::Choice, &S::grpNormItemIndex, opNorm},
      {"grpAspectRatio", K::Choice, &S::grpAspectRatioItemIndex, opNorm},
      {"chkAudioVolume", K::CheckBox, &S::chkAudioVolumeChecked, opNorm, &T::EnabledAdjustAudioVolume},
      {"edtAudioVolume", K::Text, &S::edtAudioVolumeText, opNorm, nullptr, "chkAudioVolume"},
      {"chkCrop", K::CheckBox, &S::chkCropChecked, opCropPad, &T::EnableCrop},
      {"edtCropTop", K::DigitsText, &S::edtCropTopText, opCropPad, nullptr, "chkCrop"},
      {"edtCropBottom", K::DigitsText, &S::edtCropBottomText, opCropPad, nullptr, "chkCrop"},
      {"edtCropLeft", K::DigitsText, &S::edtCropLeftText, opCropPad, nullptr, "chkCrop"},
      {"edtCropRight", K::DigitsText, &S::edtCropRightText, opCropPad, nullptr, "chkCrop"},
      {"chkPad", K::CheckBox, &S::chkPadChecked, opCropPad, &T::EnablePad},
      {"edtPadTop", K::DigitsText, &S::edtPadTopText, opCropPad, nullptr, "chkPad"},
      {"edtPadBottom", K::DigitsText, &S::edtPadBottomText, opCropPad, nullptr, "chkPad"},
      {"edtPadLeft", K::DigitsText, &S::edtPadLeftText, opCropPad, nullptr, "chkPad"},
      {"edtPadRight", K::DigitsText, &S::edtPadRightText, opCropPad, nullptr, "chkPad"},
      {"chkVertFlip", K::CheckBox, &S::chkVertFlipChecked, opFilter, &T::VerticallyFlip},
      {"chkHoriFlip", K::CheckBox, &S::chkHoriFlipChecked, opFilter, &T::HorizontallyFlip},
      {"chkNegate", K::CheckBox, &S::chkNegateChecked, opFilter, &T::Negate},
      {"chkScale", K::CheckBox, &S::chkScaleChecked, opFilter, &T::Scale},
      {"edtScale", K::Text, &S::edtScaleText, opFilter, nullptr, "chkScale"},
      {"chkRotate", K::CheckBox, &S::chkRotateChecked, opFilter, &T::Rotate},
      {"edtRotate", K::Text, &S::edtRotateText, opFilter, nullptr, "chkRotate"},
      {"chkSetPTS", K::CheckBox, &S::chkSetPTSChecked, opFilter},
      {"edtSetPTS", K::Text, &S::edtSetPTSText, opFilter, nullptr, "chkSetPTS"},
      {"chkAddImage", K::CheckBox, &S::chkAddImageChecked, opAddTextImage, &T::EnableImage},
      {"edtImageFile", K::Text, &S::edtImageFileText, opAddTextImage, nullptr, "chkAddImage"},
      {"sEdAddImageLeft", K::Number, &S::sEdAddImageLeftValue, opAddTextImage, nullptr, "chkAddImage"},
      {"sEdAddImageTop", K::Number, &S::sEdAddImageTopValue, opAddTextImage, nullptr, "chkAddImage"},
      {"btnTransparentColor", K::Color, &S::btnTransparentColorColorValue, opAddTextImage, nullptr, "chkAddImage"},
      {"edtAlphaBlendValue", K::Number, &S::edtAlphaBlendValue, opAddTextImage},
      {"chkAddTxt", K::CheckBox, &S::chkHookTxtChecked, opAddTextImage, &T::EnableText},
      {"edtHookTxt", K::Text, &S::edtHookTxtText, opAddTextImage, nullptr, "chkAddTxt"},
      {"sEdAddTextLeft", K::Number, &S::sEdAddTextLeftValue, opAddTextImage, nullptr, "chkAddTxt"},
      {"sEdAddTextTop", K::Number, &S::sEdAddTextTopValue, opAddTextImage, nullptr, "chkAddTxt"},
      {"chkCopyTimestamp", K::CheckBox, &S::chkCopyTimestampChecked, opOthers, &T::CopyTimestamp},
  };
  return bindings;
}

// These buttons cannot be binding rows for the font: TFieldRef holds only bool, string and int32_t
// members of TOutFileSet, while font and text colour sit inside the nested TTextFont.
const std::vector<TEnablingRule>& OptionEnablingRules() {
  static const std::vector<TEnablingRule> rules{
      {"btnImageFile", "chkAddImage"},
      {"btnFont", "chkAddTxt"},
      {"btnTextColor", "chkAddTxt"},
  };
  return rules;
}

}  // namespace vexmora
