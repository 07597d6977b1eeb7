/*
 * Builds the option editor's pages and handles the text overlay's font and the picture preview.
 * Constructors create the controls, give them their object names and register captions as pointers
 * into the language texts; UpdateLanguage later turns those pointers into visible text. No
 * constructor here calls it, so captions stay blank until the owner does. On the text and image
 * page, the swatch holds the current colour and m_font the rest of the font, so reads go through
 * Font() and writes through SetFont().
 */
#include "app/gui/editors/pages/option_editor_pages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/gui/editors/controls/option_controls.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/editors/controls/widget_naming.h"

namespace vexmora {

namespace {

using Texts = TOutputSettingsTexts;

// The parent owns the box, so a caller may drop the returned pointer; the control can still be
// found by its object name.
QCheckBox* CheckBox(const char* name, QWidget* parent) { return Named(new QCheckBox(parent), name); }

QLineEdit* TextField(const char* name, QWidget* parent) { return Named(new QLineEdit(parent), name); }

// Margins take digits only; every other key is dropped as it is typed.
QLineEdit* DigitsField(const char* name, QWidget* parent) {
  QLineEdit* field = TextField(name, parent);
  // The pattern also accepts an empty field and sets no upper limit. The field is the validator's
  // parent, so both are destroyed together.
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  return field;
}

// The range also limits values set from code: 300 put into the 0 to 255 alpha box becomes 255.
QSpinBox* NumberField(const char* name, int minimum, int maximum, QWidget* parent) {
  auto* field = Named(new QSpinBox(parent), name);
  field->setRange(minimum, maximum);
  return field;
}

// The point size is a separate argument because the text field is drawn at a fixed size while the
// font dialog opens at the stored one. QFont has no colour, so font.Color is not carried over.
QFont QtFontOf(const TTextFont& font, int pointSize) {
  QFont shown(ToQString(font.Name), pointSize);
  shown.setBold(font.Style.Contains(fsBold));
  shown.setItalic(font.Style.Contains(fsItalic));
  shown.setUnderline(font.Style.Contains(fsUnderline));
  shown.setStrikeOut(font.Style.Contains(fsStrikeOut));
  return shown;
}

// Double semicolons separate the entries of the dialog's type list.
constexpr const char* ImageFilter =
    "All Images (*.bmp *.jpeg *.jpg *.jpe *.gif *.png *.tif *.tiff *.xpm);;Bitmaps (*.bmp);;"
    "JPEG (*.jpg *.jpeg *.jpe);;GIF (*.gif);;PNG (*.png);;TIFF (*.tif *.tiff);;XPM (*.xpm);;All Files (*)";

}  // namespace

// Each caption is looked up afresh in the current texts, so calling this after a language change
// is enough to retitle the page. The widget's type decides which setter is used; a widget that is
// neither label, group box nor button is passed over silently.
void OptionPage::UpdateLanguage() {
  const TOutputSettingsTexts& texts = LanguageTexts().OutputSettings;
  for (const auto& [widget, caption] : m_captions) {
    const QString text = ToQString(texts.*caption);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
  }
}

QLabel* OptionPage::Label(TCaption caption) { return Captioned(new QLabel(this), caption); }

// The counts 3 and 5 given to the choice groups must agree with the number of texts that
// UpdateLanguage hands them.
NormPage::NormPage(QWidget* parent) : OptionPage(parent) {
  setObjectName(QStringLiteral("tabNorm"));
  grpNorm = Captioned(new ChoiceGroup(QStringLiteral("grpNorm"), 3, this), &Texts::VideoNorm);
  grpAspectRatio = Captioned(new ChoiceGroup(QStringLiteral("grpAspectRatio"), 5, this), &Texts::VideoAspectRatio);
  grpAudioVolume = Captioned(Named(new QGroupBox(this), "grpAudioVolume"), &Texts::AdjustAudioVolume);
  chkAudioVolume = CheckBox("chkAudioVolume", grpAudioVolume);
  edtAudioVolume = TextField("edtAudioVolume", grpAudioVolume);
  edtAudioVolume->setToolTip(QStringLiteral("256=normal"));
  // The placeholder disappears once something is typed, while the tool tip stays available.
  edtAudioVolume->setPlaceholderText(QStringLiteral("256=normal"));
  auto* volume = new QHBoxLayout(grpAudioVolume);
  volume->addWidget(chkAudioVolume);
  volume->addWidget(edtAudioVolume);
  volume->addStretch();

  auto* choices = new QHBoxLayout;
  choices->addWidget(grpNorm);
  choices->addWidget(grpAspectRatio);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(grpAudioVolume);
  layout->addStretch();
}

// The base call sets the registered captions; the item texts are not registered and are set here.
// Only the first item is translated. The order of the items fixes their positions, so new ones
// belong at the end, with the constructor's count raised to match.
void NormPage::UpdateLanguage() {
  OptionPage::UpdateLanguage();
  const QString original = ToQString(LanguageTexts().OutputSettings.Original);
  grpNorm->SetItemTexts({original, QStringLiteral("PAL"), QStringLiteral("NTSC")});
  grpAspectRatio->SetItemTexts(
      {original, QStringLiteral("4:3"), QStringLiteral("16:9"), QStringLiteral("37:20"), QStringLiteral("47:20")});
}

CropPadPage::CropPadPage(QWidget* parent) : OptionPage(parent) {
  setObjectName(QStringLiteral("tabCropPad"));
  grpPadCrop = Captioned(MakeMarginGroup("Crop"), &Texts::Crop);
  // The name is set here because it does not follow the prefix: the group is grpPadCrop, while its
  // controls are chkCrop, edtCropTop and so on.
  grpPadCrop->setObjectName(QStringLiteral("grpPadCrop"));
  grpPad = Captioned(MakeMarginGroup("Pad"), &Texts::Pad);
  grpPad->setObjectName(QStringLiteral("grpPad"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(grpPadCrop);
  layout->addWidget(grpPad);
}

// Control names are put together from the prefix and the side: "Pad" gives chkPad, edtPadTop,
// edtPadBottom, edtPadLeft and edtPadRight. Changing the prefix or a side's name therefore changes
// the names by which the fields are found.
QGroupBox* CropPadPage::MakeMarginGroup(const char* prefix) {
  const std::string name(prefix);
  auto* group = new QGroupBox(this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(CheckBox(("chk" + name).c_str(), group), 0, 0, 1, 2);
  const std::pair<const char*, TCaption> sides[] = {
      {"Top", &Texts::Top}, {"Bottom", &Texts::Bottom}, {"Left", &Texts::Left}, {"Right", &Texts::Right}};
  // Row 0 holds the check box across both columns, so the sides take rows 1 to 4.
  int row = 1;
  for (const auto& [side, caption] : sides) {
    QLabel* label = Captioned(new QLabel(group), caption);
    QLineEdit* field = DigitsField(("edt" + name + side).c_str(), group);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  }
  // After four sides row is 5, an empty row that takes the spare height and keeps the fields
  // together at the top.
  grid->setRowStretch(row, 1);
  return group;
}

FilterPage::FilterPage(QWidget* parent) : OptionPage(parent) {
  setObjectName(QStringLiteral("tabFilter"));
  grpVideoFilter = Captioned(Named(new QGroupBox(this), "grpVideoFilter"), &Texts::VideoFilter);
  auto* grid = new QGridLayout(grpVideoFilter);
  grid->addWidget(CheckBox("chkVertFlip", grpVideoFilter), 0, 0);
  grid->addWidget(CheckBox("chkHoriFlip", grpVideoFilter), 1, 0);
  grid->addWidget(CheckBox("chkNegate", grpVideoFilter), 2, 0);
  grid->addWidget(CheckBox("chkScale", grpVideoFilter), 3, 0);
  grid->addWidget(TextField("edtScale", grpVideoFilter), 3, 1);
  grid->addWidget(CheckBox("chkRotate", grpVideoFilter), 4, 0);
  grid->addWidget(TextField("edtRotate", grpVideoFilter), 4, 1);
  // Kept for the entries that carry it; not offered.
  QCheckBox* setPts = CheckBox("chkSetPTS", grpVideoFilter);
  QLineEdit* setPtsText = TextField("edtSetPTS", grpVideoFilter);
  // Both controls are children of the group but in no layout cell. Without hide() they would
  // appear over the group's top left corner when it is shown.
  setPts->hide();
  setPtsText->hide();
  // Column 2 is empty and takes the spare width, so the two text fields stay close to their check
  // boxes.
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grpVideoFilter);
  layout->addStretch();
}

TextImagePage::TextImagePage(QWidget* parent) : OptionPage(parent) {
  setObjectName(QStringLiteral("tabAddTextImage"));
  grpImage = Captioned(Named(new QGroupBox(this), "grpImage"), &Texts::Image);
  chkAddImage = CheckBox("chkAddImage", grpImage);
  edtImageFile = TextField("edtImageFile", grpImage);
  // The user can change the path only through the browse button; setText from code still works.
  edtImageFile->setReadOnly(true);
  btnImageFile = Named(new QToolButton(grpImage), "btnImageFile");
  btnImageFile->setText(QStringLiteral("..."));
  imgImagePreview = Named(new QLabel(grpImage), "imgImagePreview");
  // The fixed size is also the frame into which ShowImagePreview scales the picture.
  imgImagePreview->setFixedSize(96, 72);
  imgImagePreview->setAlignment(Qt::AlignCenter);
  imgImagePreview->setFrameShape(QFrame::StyledPanel);
  auto* imageGrid = new QGridLayout(grpImage);
  imageGrid->addWidget(chkAddImage, 0, 0, 1, 2);
  imageGrid->addWidget(Captioned(new QLabel(grpImage), &Texts::ImageFile), 1, 0);
  imageGrid->addWidget(edtImageFile, 1, 1, 1, 3);
  imageGrid->addWidget(btnImageFile, 1, 4);
  imageGrid->addWidget(Captioned(new QLabel(grpImage), &Texts::Left), 2, 0);
  imageGrid->addWidget(NumberField("sEdAddImageLeft", -10000, 10000, grpImage), 2, 1);
  imageGrid->addWidget(Captioned(new QLabel(grpImage), &Texts::Top), 2, 2);
  imageGrid->addWidget(NumberField("sEdAddImageTop", -10000, 10000, grpImage), 2, 3);
  imageGrid->addWidget(Named(Captioned(new QLabel(grpImage), &Texts::TransparentColor), "lblTransparentColor"), 3, 0);
  imageGrid->addWidget(new ColorButton(QStringLiteral("btnTransparentColor"), grpImage), 3, 1);
  imageGrid->addWidget(Named(Captioned(new QLabel(grpImage), &Texts::AlphaBlendValue), "lblAlphaBlendValue"), 4, 0);
  imageGrid->addWidget(NumberField("edtAlphaBlendValue", 0, 255, grpImage), 4, 1);
  imageGrid->addWidget(
      Named(Captioned(new QLabel(grpImage), &Texts::AlphaBendDescription), "lblAlphaBendDescription"), 5, 0, 1, 4);
  // The preview covers rows 2 to 4 of column 4. The description in row 5 ends at column 3, so the
  // two do not overlap.
  imageGrid->addWidget(imgImagePreview, 2, 4, 3, 1);

  grpText = Captioned(Named(new QGroupBox(this), "grpText"), &Texts::Text);
  chkAddTxt = CheckBox("chkAddTxt", grpText);
  edtHookTxt = TextField("edtHookTxt", grpText);
  btnFont = Named(new QToolButton(grpText), "btnFont");
  btnFont->setText(QStringLiteral("A"));
  btnTextColor = new ColorButton(QStringLiteral("btnTextColor"), grpText);
  auto* textGrid = new QGridLayout(grpText);
  textGrid->addWidget(chkAddTxt, 0, 0, 1, 2);
  textGrid->addWidget(edtHookTxt, 1, 0, 1, 4);
  textGrid->addWidget(btnFont, 1, 4);
  textGrid->addWidget(btnTextColor, 1, 5);
  textGrid->addWidget(Captioned(new QLabel(grpText), &Texts::Left), 2, 0);
  textGrid->addWidget(NumberField("sEdAddTextLeft", -10000, 10000, grpText), 2, 1);
  textGrid->addWidget(Captioned(new QLabel(grpText), &Texts::Top), 2, 2);
  textGrid->addWidget(NumberField("sEdAddTextTop", -10000, 10000, grpText), 2, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grpImage);
  layout->addWidget(grpText);
  layout->addStretch();
  connect(btnImageFile, &QToolButton::clicked, this, &TextImagePage::ChooseImage);
  connect(btnFont, &QToolButton::clicked, this, &TextImagePage::ChooseFont);
  // Listening to the text rather than to the button refreshes the preview as well when the path is
  // loaded from code.
  connect(edtImageFile, &QLineEdit::textChanged, this, &TextImagePage::ShowImagePreview);
  // Font() picks up the swatch's colour and SetFont writes it back into m_font, which keeps the
  // two in step.
  connect(btnTextColor, &ColorButton::clicked, this, [this] { SetFont(Font()); });
  // Brings the swatch and the text field in line with the default font before a caller supplies
  // one.
  SetFont(m_font);
}

// Name, size and style come from m_font, the colour from the swatch, so the result reflects the
// colour now shown.
TTextFont TextImagePage::Font() const {
  TTextFont font = m_font;
  font.Color = btnTextColor->Color();
  return font;
}

// m_font keeps the real size although the field is drawn at 9 points: a 24 point font set here
// comes back from Font() as 24.
void TextImagePage::SetFont(const TTextFont& font) {
  m_font = font;
  btnTextColor->SetColor(font.Color);
  // Face and style show in the field; the colour shows in the swatch beside
  // it, the text keeps the field's own colour (white on white was unreadable).
  edtHookTxt->setFont(QtFontOf(font, 9));
}

void TextImagePage::ShowImagePreview() {
  // An empty path or a file Qt cannot read gives a null pixmap, which clears the preview.
  // Otherwise the proportions are kept: 1920x1080 in the 96x72 frame becomes 96x54. Smaller
  // pictures are enlarged.
  const QPixmap picture(edtImageFile->text());
  if (picture.isNull()) imgImagePreview->clear();
  else imgImagePreview->setPixmap(picture.scaled(imgImagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TextImagePage::ChooseImage() {
  const QString file = QFileDialog::getOpenFileName(window(), ToQString(LanguageTexts().Main.OpenDialogTitle),
                                                    edtImageFile->text(), QString::fromLatin1(ImageFilter));
  // A cancelled dialog returns an empty string, and the earlier path then stays. A new path
  // reaches the preview through textChanged.
  if (!file.isEmpty()) edtImageFile->setText(file);
}

void TextImagePage::ChooseFont() {
  bool chosen = false;
  const QFont font = QFontDialog::getFont(&chosen, QtFontOf(m_font, m_font.Size), window());
  if (!chosen) return;
  // Starting from Font() rather than from the dialog's result keeps the swatch's colour.
  TTextFont picked = Font();
  picked.Name = font.family().toStdString();
  // pointSize() is -1 for a font sized in pixels; the earlier size is kept then.
  picked.Size = font.pointSize() > 0 ? font.pointSize() : m_font.Size;
  // The set is emptied first so that styles switched off in the dialog disappear: bold before and
  // only italic picked leaves only italic.
  picked.Style = TFontStyles{};
  if (font.bold()) picked.Style.Include(fsBold);
  if (font.italic()) picked.Style.Include(fsItalic);
  if (font.underline()) picked.Style.Include(fsUnderline);
  if (font.strikeOut()) picked.Style.Include(fsStrikeOut);
  SetFont(picked);
}

OthersPage::OthersPage(QWidget* parent) : OptionPage(parent) {
  setObjectName(QStringLiteral("tabOthers"));
  auto* layout = new QVBoxLayout(this);
  // No member keeps this box, so it is reached by its object name.
  layout->addWidget(CheckBox("chkCopyTimestamp", this));
  layout->addStretch();
}

FileInfoPage::FileInfoPage(QWidget* parent) : OptionPage(parent) {
  setObjectName(QStringLiteral("tabFileInfo"));
  grpInputFileInfo = Captioned(Named(new QGroupBox(this), "grpInputFileInfo"), &Texts::InputFileInfo);
  mmoAVFileInfo = Named(new QPlainTextEdit(grpInputFileInfo), "mmoAVFileInfo");
  mmoAVFileInfo->setReadOnly(true);
  // Neither layout has a stretch, so the text area grows with the page.
  auto* inner = new QVBoxLayout(grpInputFileInfo);
  inner->addWidget(mmoAVFileInfo);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grpInputFileInfo);
}

}  // namespace vexmora
