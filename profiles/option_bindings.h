#pragma once

// The one table between the fields of a list entry and the option editor's
// controls: which control shows which field, on which page, with which
// caption, and which box enables it. Loading, storing, the captions and the
// enabling rules of the editor all run over this table.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "profiles/language_texts.h"
#include "profiles/out_file_set.h"

namespace vexmora {

// Pages of the option editor, in order.
enum TOptionPage : int { opTrim, opNorm, opCropPad, opFilter, opAddTextImage, opOthers, opFileInfo };

// The field a control shows: a box, a text, a number, a choice or a colour.
enum class TControlKind { CheckBox, Text, DigitsText, Number, Choice, Color };
using TFieldRef = std::variant<bool TOutFileSet::*, std::string TOutFileSet::*, int32_t TOutFileSet::*>;

struct TOptionBinding {
  const char* Control;  // object name
  TControlKind Kind;
  TFieldRef Field;
  TOptionPage Page;
  // The control's own caption (a check box), none for fields.
  std::string TOutputSettingsTexts::* Caption = nullptr;
  // The box that enables the control; none: always enabled.
  const char* EnabledBy = nullptr;
};

const std::vector<TOptionBinding>& OptionBindings();

// Controls that hold no field but follow a box all the same (buttons).
struct TEnablingRule {
  const char* Control;
  const char* EnabledBy;
};
const std::vector<TEnablingRule>& OptionEnablingRules();

}  // namespace vexmora
