/*
 * Copies option values between a TOutFileSet and the widgets under a root, driven by a table that
 * pairs control names with member pointers. std::visit unpacks the member pointer, and the type of
 * the field it leads to (bool, string or int32_t) selects the Load or Store overload. A binding
 * whose control is not found is skipped, so a root may hold just part of the controls. Captions
 * and enabled states are set by separate passes.
 */
#include "app/gui/editors/controls/option_binder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "profiles/language_texts.h"
#include "profiles/option_bindings.h"
#include "app/gui/editors/controls/option_controls.h"
#include "app/gui/editors/controls/qt_text.h"

namespace vexmora {

namespace {

// Searches all descendants, not just direct children; null when no widget bears the name.
QWidget* ControlOf(const QWidget& root, const char* name) {
  return root.findChild<QWidget*>(QString::fromLatin1(name));
}

// A control of another kind than the table says is left alone.
template <typename Control>
Control* As(const QWidget& control) {
  // Dropping const lets Load and Store share this helper; Store only reads through the result.
  return qobject_cast<Control*>(const_cast<QWidget*>(&control));
}

void Load(QWidget& control, TControlKind, const bool& value) {
  if (auto* box = As<QCheckBox>(control)) box->setChecked(value);
}

void Load(QWidget& control, TControlKind, const std::string& value) {
  if (auto* edit = As<QLineEdit>(control)) edit->setText(ToQString(value));
}

// An integer field can sit behind three kinds of widget. The widget's own class decides which
// setter is used; the kind from the table is not consulted.
void Load(QWidget& control, TControlKind, const int32_t& value) {
  if (auto* choice = As<ChoiceGroup>(control)) choice->SetCurrentIndex(value);
  else if (auto* color = As<ColorButton>(control)) color->SetColor(value);
  else if (auto* number = As<QSpinBox>(control)) number->setValue(value);
}

void Store(const QWidget& control, TControlKind, bool& value) {
  if (auto* box = As<QCheckBox>(control)) value = box->isChecked();
}

void Store(const QWidget& control, TControlKind, std::string& value) {
  if (auto* edit = As<QLineEdit>(control)) value = edit->text().toStdString();
}

void Store(const QWidget& control, TControlKind, int32_t& value) {
  // A group with no button chosen stores -1.
  if (auto* choice = As<ChoiceGroup>(control)) value = choice->CurrentIndex();
  else if (auto* color = As<ColorButton>(control)) value = color->Color();
  else if (auto* number = As<QSpinBox>(control)) value = number->value();
}

void Enable(const QWidget& root, const char* control, const char* box) {
  auto* check = qobject_cast<QCheckBox*>(ControlOf(root, box));
  // Both widgets must exist under the root; otherwise the control keeps its present state.
  if (QWidget* target = ControlOf(root, control); target != nullptr && check != nullptr)
    target->setEnabled(check->isChecked());
}

}  // namespace

void LoadBoundControls(QWidget& root, const TOutFileSet& entry) {
  for (const TOptionBinding& binding : OptionBindings()) {
    QWidget* control = ControlOf(root, binding.Control);
    if (control == nullptr) continue;
    std::visit([&](auto field) { Load(*control, binding.Kind, entry.*field); }, binding.Field);
  }
}

void StoreBoundControls(const QWidget& root, TOutFileSet& entry) {
  for (const TOptionBinding& binding : OptionBindings()) {
    const QWidget* control = ControlOf(root, binding.Control);
    if (control == nullptr) continue;
    std::visit([&](auto field) { Store(*control, binding.Kind, entry.*field); }, binding.Field);
  }
}

void UpdateBoundCaptions(QWidget& root) {
  const TOutputSettingsTexts& texts = LanguageTexts().OutputSettings;
  // A binding without a caption member, or one whose control is no check box, keeps its text.
  for (const TOptionBinding& binding : OptionBindings())
    if (auto* box = qobject_cast<QCheckBox*>(ControlOf(root, binding.Control)); box != nullptr && binding.Caption)
      box->setText(ToQString(texts.*binding.Caption));
}

void ApplyEnablingRules(QWidget& root) {
  for (const TOptionBinding& binding : OptionBindings())
    if (binding.EnabledBy != nullptr) Enable(root, binding.Control, binding.EnabledBy);
  // These rules run last, so they decide for a control that also has an EnabledBy in its binding:
  // if that box is ticked but the rule's box is not, the control ends up disabled.
  for (const TEnablingRule& rule : OptionEnablingRules()) Enable(root, rule.Control, rule.EnabledBy);
}

}  // namespace vexmora
