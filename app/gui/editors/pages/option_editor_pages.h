#pragma once

// The pages of the option editor after Trim. Their field controls carry the
// object names of the binding table, which loads and stores them; a page
// itself sets only its captions and what the table does not cover (the text
// overlay's font, the picture's preview, the file information).

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "profiles/language_texts.h"
#include "profiles/out_file_set.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

namespace vexmora {

class ChoiceGroup;
class ColorButton;

// A page whose labels, groups and buttons take their captions from the
// editor's language texts.
class OptionPage : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void UpdateLanguage();

 protected:
  using TCaption = std::string TOutputSettingsTexts::*;
  // Registers `widget` (a label, a group box or a button) for its caption.
  template <typename Widget>
  Widget* Captioned(Widget* widget, TCaption caption) {
    m_captions.emplace_back(widget, caption);
    return widget;
  }
  QLabel* Label(TCaption caption);

 private:
  std::vector<std::pair<QWidget*, TCaption>> m_captions;
};

// Norm, aspect ratio and audio volume.
class NormPage : public OptionPage {
  Q_OBJECT
 public:
  explicit NormPage(QWidget* parent = nullptr);
  void UpdateLanguage() override;

  ChoiceGroup* grpNorm;
  ChoiceGroup* grpAspectRatio;
  QGroupBox* grpAudioVolume;
  QCheckBox* chkAudioVolume;
  QLineEdit* edtAudioVolume;
};

// Crop and pad margins, digits only.
class CropPadPage : public OptionPage {
  Q_OBJECT
 public:
  explicit CropPadPage(QWidget* parent = nullptr);

  QGroupBox* grpPadCrop;
  QGroupBox* grpPad;

 private:
  QGroupBox* MakeMarginGroup(const char* prefix);
};

// Flips, negate, scale, rotate (the setpts pair is kept but not shown).
class FilterPage : public OptionPage {
  Q_OBJECT
 public:
  explicit FilterPage(QWidget* parent = nullptr);

  QGroupBox* grpVideoFilter;
};

// A picture and a text stamped onto every frame.
class TextImagePage : public OptionPage {
  Q_OBJECT
 public:
  explicit TextImagePage(QWidget* parent = nullptr);
  // The text overlay's font; the text field shows it at 9 points.
  void SetFont(const TTextFont& font);
  TTextFont Font() const;
  // Shows the chosen picture scaled into the preview.
  void ShowImagePreview();

  QGroupBox* grpImage;
  QCheckBox* chkAddImage;
  QLineEdit* edtImageFile;
  QToolButton* btnImageFile;
  QLabel* imgImagePreview;
  QGroupBox* grpText;
  QCheckBox* chkAddTxt;
  QLineEdit* edtHookTxt;
  QToolButton* btnFont;
  ColorButton* btnTextColor;  // the colour the font dialog does not offer

 private:
  void ChooseImage();
  void ChooseFont();

  TTextFont m_font;
};

// Time-stamp copying.
class OthersPage : public OptionPage {
  Q_OBJECT
 public:
  explicit OthersPage(QWidget* parent = nullptr);
};

// The probe's description of the file.
class FileInfoPage : public OptionPage {
  Q_OBJECT
 public:
  explicit FileInfoPage(QWidget* parent = nullptr);

  QGroupBox* grpInputFileInfo;
  QPlainTextEdit* mmoAVFileInfo;
};

}  // namespace vexmora
