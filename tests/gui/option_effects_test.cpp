// The picture effects a user sets on the option editor's pages (crop, pad,
// flips, negate, rotate, a text and a picture), each checked where it should
// be in the decoded pictures of the file the run converts.
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

#include "app/gui/list_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/editors/dialogs/option_editor.h"
#include "app/gui/editors/pages/option_editor_pages.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/journey_support.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

// The input: 160x120 quarters of four colours (QuadrantColours).
constexpr int InputWidth = 160;
constexpr int InputHeight = 120;
// Pixels this close to an edge of colour mix with the other side (chroma is
// stored for 2x2 pixels, the encoder smooths edges): they are not compared.
constexpr double EdgeMargin = 3.5;
// The largest difference of a channel from the expected colour.
constexpr int ColourTolerance = 40;

constexpr TRgb Black{0, 0, 0};

bool Near(double value, double edge, double margin = EdgeMargin) { return std::abs(value - edge) < margin; }

// What the input shows at (x, y) (a point, not a pixel index): a quarter's
// colour, black outside the picture, nothing within `margin` of an edge.
std::optional<TRgb> InputAt(double x, double y, double margin = EdgeMargin) {
  if (Near(x, 0, margin) || Near(x, InputWidth, margin) || Near(y, 0, margin) || Near(y, InputHeight, margin))
    return std::nullopt;
  if (x < 0 || y < 0 || x > InputWidth || y > InputHeight) return Black;
  if (Near(x, InputWidth / 2.0, margin) || Near(y, InputHeight / 2.0, margin)) return std::nullopt;
  return QuadrantColours[(y < InputHeight / 2.0 ? 0 : 2) + (x < InputWidth / 2.0 ? 0 : 1)];
}

TRgb Negative(TRgb colour) {
  return {static_cast<uint8_t>(255 - colour.R), static_cast<uint8_t>(255 - colour.G),
          static_cast<uint8_t>(255 - colour.B)};
}

bool Matches(QRgb pixel, TRgb expected) {
  return std::abs(qRed(pixel) - expected.R) <= ColourTolerance &&
         std::abs(qGreen(pixel) - expected.G) <= ColourTolerance &&
         std::abs(qBlue(pixel) - expected.B) <= ColourTolerance;
}

// The pixels of `picture` that differ from what `expected` says of their
// centres (the first few, as text), and how many were compared.
struct TComparison {
  int Compared = 0;
  int Differing = 0;
  std::string FirstDifferences;
};
TComparison Compare(const QImage& picture, const std::function<std::optional<TRgb>(double, double)>& expected) {
  TComparison result;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const std::optional<TRgb> colour = expected(x + 0.5, y + 0.5);
      if (!colour) continue;
      ++result.Compared;
      const QRgb pixel = picture.pixel(x, y);
      if (Matches(pixel, *colour)) continue;
      if (++result.Differing <= 5)
        result.FirstDifferences.append("(")
            .append(std::to_string(x))
            .append(",")
            .append(std::to_string(y))
            .append(") is ")
            .append(QColor(pixel).name().toStdString())
            .append(" not ")
            .append(QColor(colour->R, colour->G, colour->B).name().toStdString())
            .append("; ");
    }
  return result;
}

// Pixels of `picture` inside `box` within the tolerance of `colour`.
int CountNear(const QImage& picture, const QRect& box, TRgb colour) {
  int count = 0;
  for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), picture.height() - 1); ++y)
    for (int x = std::max(box.left(), 0); x <= std::min(box.right(), picture.width() - 1); ++x)
      count += Matches(picture.pixel(x, y), colour) ? 1 : 0;
  return count;
}

// Where along a line from `from` in steps of `step` a pixel first passes
// `test`; -1 when none does. Counts steps, so it is a distance.
int FirstPassing(const QImage& picture, QPoint from, QPoint step, const std::function<bool(QRgb)>& test) {
  for (int steps = 0; picture.rect().contains(from + steps * step); ++steps)
    if (test(picture.pixel(from + steps * step))) return steps;
  return -1;
}
bool Lit(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 150; }
bool Greener(QRgb pixel) { return qGreen(pixel) > qRed(pixel); }
bool Bluer(QRgb pixel) { return qBlue(pixel) > qRed(pixel); }

// The text overlay: its words, font and place.
constexpr const char* OverlayText = "Vx";
constexpr TRgb TextColour{255, 255, 0};
constexpr int TextLeft = 14;
constexpr int TextTop = 10;
QFont OverlayFont() {
  QFont font(QStringLiteral("DejaVu Sans"), 20);
  font.setBold(true);
  return font;
}
// Where the text's pixels may be, as the hook lays it out on a frame.
QRect TextBox() {
  QImage frame(InputWidth, InputHeight, QImage::Format_RGB888);
  const QFontMetrics metrics(OverlayFont(), &frame);
  return QRect(TextLeft, TextTop, metrics.horizontalAdvance(QString::fromLatin1(OverlayText)), metrics.height())
      .adjusted(-2, -2, 2, 2);
}

// The picture overlay: orange left half, blue right half and a square of the
// transparent colour in its top right corner, stamped into the grey quarter.
constexpr int ImageWidth = 40;
constexpr int ImageHeight = 30;
constexpr int ImageLeft = 100;
constexpr int ImageTop = 70;
constexpr int TransparentSquare = 12;
constexpr TRgb ImageLeftColour{240, 140, 20};
constexpr TRgb ImageRightColour{20, 120, 240};
constexpr TRgb TransparentColour{255, 0, 255};

QColor ToQColor(TRgb colour) { return QColor(colour.R, colour.G, colour.B); }

std::string WriteOverlayImage(const std::string& path) {
  QImage image(ImageWidth, ImageHeight, QImage::Format_RGB888);
  image.fill(ToQColor(ImageLeftColour));
  for (int y = 0; y < ImageHeight; ++y)
    for (int x = ImageWidth / 2; x < ImageWidth; ++x)
      image.setPixelColor(x, y, ToQColor(x >= ImageWidth - TransparentSquare && y < TransparentSquare
                                             ? TransparentColour
                                             : ImageRightColour));
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

// What the picture overlay shows at (x, y) of the output: the input where
// the picture is not or is of the transparent colour.
std::optional<TRgb> WithImageAt(double x, double y) {
  const double ix = x - ImageLeft;
  const double iy = y - ImageTop;
  if (Near(ix, 0) || Near(ix, ImageWidth) || Near(iy, 0) || Near(iy, ImageHeight)) return std::nullopt;
  if (ix < 0 || iy < 0 || ix > ImageWidth || iy > ImageHeight) return InputAt(x, y);
  if (Near(ix, ImageWidth / 2.0) || (ix > ImageWidth / 2.0 && Near(iy, TransparentSquare)) ||
      (iy < TransparentSquare && Near(ix, ImageWidth - TransparentSquare)))
    return std::nullopt;
  if (ix < ImageWidth / 2.0) return ImageLeftColour;
  if (ix > ImageWidth - TransparentSquare && iy < TransparentSquare) return InputAt(x, y);
  return ImageRightColour;
}

class OptionEffectsTest : public MainWindowTest {
 protected:
  // Defaults another test saved do not leak into these edits.
  OptionEffectsTest() { ResetDefaultOutFileSet(); }
  ~OptionEffectsTest() override { ResetDefaultOutFileSet(); }

  // Opens the editor on `row` with Edit, runs `act` in it and clicks Finish.
  void EditAndFinish(int row, const std::function<void(OptionEditor&)>& act) {
    bool finished = false;
    OnNextModal([&](QWidget* modal) {
      auto* editor = qobject_cast<OptionEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      act(*editor);
      editor->btnOk->click();
      finished = !editor->isVisible();
      if (editor->isVisible()) editor->reject();
    });
    Window->Editing().SelectRow(row);
    Window->Actions().edit->trigger();
    EXPECT_TRUE(finished);
  }
};

template <typename Control>
Control* Find(OptionEditor& editor, const char* name) {
  auto* control = editor.findChild<Control*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Clicks `button` and answers the dialog it opens (a file, font or colour
// dialog) with `act`, then accepts it.
template <typename Dialog>
void ClickAndAnswer(QWidget* button, const std::function<void(Dialog&)>& act) {
  bool answered = false;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    watcher.stop();
    act(*dialog);
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own checks run too
    answered = true;
  });
  watcher.start();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(answered) << button->objectName().toStdString();
}

void ChooseColour(QWidget* button, TRgb colour) {
  ClickAndAnswer<QColorDialog>(button, [colour](QColorDialog& dialog) { dialog.setCurrentColor(ToQColor(colour)); });
}

// Clicks a box on its square (a click beyond its caption does nothing).
void Tick(OptionEditor& editor, const char* name) {
  QCheckBox* box = Find<QCheckBox>(editor, name);
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  const bool before = box->isChecked();
  QTest::mouseClick(box, Qt::LeftButton, {}, square.center());
  EXPECT_NE(box->isChecked(), before) << name;
}

// Replaces a field's text by typing, as a user would.
void Type(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}
void TypeInto(OptionEditor& editor, const char* field, int value) {
  QWidget* control = Find<QWidget>(editor, field);
  if (auto* spin = qobject_cast<QSpinBox*>(control)) control = spin->findChild<QLineEdit*>();
  Type(control, QString::number(value));
}

struct TEffectCase {
  const char* Name;
  // Sets the effect on the editor's pages.
  std::function<void(OptionEditor&)> Set;
  int Width, Height;  // of the converted picture
  std::function<std::optional<TRgb>(double x, double y)> Expected;
  // Checks beyond the comparison; may be empty.
  std::function<void(const QImage&)> Extra;
};

TEST_F(OptionEffectsTest, EachEffectSetInTheEditorShowsInTheConvertedPictures) {
  TFlvParams params;
  params.Width = InputWidth;
  params.Height = InputHeight;
  params.DurationSeconds = 0.6;
  params.Picture = TFlvPicture::Quadrants;
  const std::string input = WriteFlv(params, Folder.File("quadrants.flv"));
  const std::string imageFile = WriteOverlayImage(Folder.File("logo.png"));
  const double turn = 30 * std::numbers::pi / 180;  // clockwise
  const QRect textBox = TextBox();

  const TEffectCase cases[] = {
      {"nothing set", nullptr, 160, 120, [](double x, double y) { return InputAt(x, y); }, nullptr},
      {"crop: 20 off the top, 10 off the left, 60 off the right",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabCropPad);
         Tick(editor, "chkCrop");
         TypeInto(editor, "edtCropTop", 20);
         TypeInto(editor, "edtCropLeft", 10);
         TypeInto(editor, "edtCropRight", 60);
       },
       90, 100, [](double x, double y) { return InputAt(x + 10, y + 20); },
       [](const QImage& picture) {
         // The quarters meet exactly where the crop moved their edges to.
         EXPECT_EQ(FirstPassing(picture, {0, 20}, {1, 0}, Greener), 70);
         EXPECT_EQ(FirstPassing(picture, {30, 0}, {0, 1}, Bluer), 40);
       }},
      {"pad: 8 top, 16 bottom, 20 left, 12 right, in black",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabCropPad);
         Tick(editor, "chkPad");
         TypeInto(editor, "edtPadTop", 8);
         TypeInto(editor, "edtPadBottom", 16);
         TypeInto(editor, "edtPadLeft", 20);
         TypeInto(editor, "edtPadRight", 12);
       },
       192, 144, [](double x, double y) { return InputAt(x - 20, y - 8); },
       [](const QImage& picture) {
         // Each bar exactly as wide as typed, on its side.
         EXPECT_EQ(FirstPassing(picture, {0, 38}, {1, 0}, Lit), 20);
         EXPECT_EQ(FirstPassing(picture, {191, 38}, {-1, 0}, Lit), 12);
         EXPECT_EQ(FirstPassing(picture, {60, 0}, {0, 1}, Lit), 8);
         EXPECT_EQ(FirstPassing(picture, {60, 143}, {0, -1}, Lit), 16);
       }},
      {"vertical flip",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabFilter);
         Tick(editor, "chkVertFlip");
       },
       160, 120, [](double x, double y) { return InputAt(x, InputHeight - y); }, nullptr},
      {"horizontal flip",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabFilter);
         Tick(editor, "chkHoriFlip");
       },
       160, 120, [](double x, double y) { return InputAt(InputWidth - x, y); }, nullptr},
      {"negate",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabFilter);
         Tick(editor, "chkNegate");
       },
       160, 120,
       [](double x, double y) -> std::optional<TRgb> {
         const std::optional<TRgb> colour = InputAt(x, y);
         if (colour) return Negative(*colour);
         return std::nullopt;
       },
       nullptr},
      {"rotate by 30 degrees",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabFilter);
         Tick(editor, "chkRotate");
         Type(Find<QLineEdit>(editor, "edtRotate"), QStringLiteral("30"));
       },
       160, 120,
       [turn](double x, double y) {
         // The output point turned back about the centre is where it came from.
         const double dx = x - InputWidth / 2.0;
         const double dy = y - InputHeight / 2.0;
         // Turned edges are smoothed over a few more pixels.
         return InputAt(InputWidth / 2.0 + dx * std::cos(turn) + dy * std::sin(turn),
                        InputHeight / 2.0 - dx * std::sin(turn) + dy * std::cos(turn), EdgeMargin + 1.5);
       },
       nullptr},
      {"yellow bold text at its left and top",
       [](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabAddTextImage);
         Tick(editor, "chkAddTxt");
         Type(Find<QLineEdit>(editor, "edtHookTxt"), QString::fromLatin1(OverlayText));
         ClickAndAnswer<QFontDialog>(Find<QWidget>(editor, "btnFont"),
                                     [](QFontDialog& dialog) { dialog.setCurrentFont(OverlayFont()); });
         ChooseColour(Find<QWidget>(editor, "btnTextColor"), TextColour);
         TypeInto(editor, "sEdAddTextLeft", TextLeft);
         TypeInto(editor, "sEdAddTextTop", TextTop);
       },
       160, 120,
       [textBox](double x, double y) -> std::optional<TRgb> {
         if (textBox.adjusted(-3, -3, 3, 3).contains(QPoint(int(x), int(y)))) return std::nullopt;
         return InputAt(x, y);
       },
       [textBox](const QImage& picture) {
         // Strokes of the text's colour, nowhere else (the rest of the
         // picture was compared with the input).
         const int inBox = CountNear(picture, textBox, TextColour);
         EXPECT_GT(inBox, textBox.width() * textBox.height() / 20) << "in the text's box";
         EXPECT_EQ(CountNear(picture, picture.rect(), TextColour), inBox);
       }},
      {"picture at its left and top, its transparent colour left out",
       [&imageFile](OptionEditor& editor) {
         editor.pgcOptions->setCurrentWidget(editor.tabAddTextImage);
         Tick(editor, "chkAddImage");
         // The name typed into the dialog's name field, as a person does:
         // selectFile does not take while the dialog still reads the folder.
         ClickAndAnswer<QFileDialog>(Find<QWidget>(editor, "btnImageFile"), [&imageFile](QFileDialog& dialog) {
           auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
           ASSERT_NE(name, nullptr);
           name->setText(QString::fromStdString(imageFile));
         });
         EXPECT_EQ(editor.tabAddTextImage->edtImageFile->text().toStdString(), imageFile);
         EXPECT_FALSE(editor.tabAddTextImage->imgImagePreview->pixmap().isNull());
         ChooseColour(Find<QWidget>(editor, "btnTransparentColor"), TransparentColour);
         TypeInto(editor, "sEdAddImageLeft", ImageLeft);
         TypeInto(editor, "sEdAddImageTop", ImageTop);
         TypeInto(editor, "edtAlphaBlendValue", 255);
       },
       160, 120, WithImageAt, nullptr},
  };

  QStringList inputs;
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const std::string name = std::to_string(index) + ".flv";
    fs::copy_file(input, Folder.File("in/" + name));
    inputs << QString::fromStdString(Folder.File("in/" + name));
  }
  OpenWindow();
  AddFiles(inputs);
  ASSERT_EQ(Captions().size(), std::ssize(cases));
  for (int row = 0; row < std::ssize(cases); ++row) {
    SCOPED_TRACE(cases[row].Name);
    if (cases[row].Set) EditAndFinish(row, [&](OptionEditor& editor) { cases[row].Set(editor); });
  }
  Window->Actions().start->trigger();
  ASSERT_TRUE(WaitForRunEnd());

  for (int row = 0; row < std::ssize(cases); ++row) {
    const TEffectCase& c = cases[row];
    SCOPED_TRACE(c.Name);
    const std::string output = Core->FinalOutputPath(row);
    ASSERT_TRUE(fs::exists(output)) << output;
    // A picture well after the first: the effect holds, not only on a key frame.
    const QImage picture = DecodedPictureOf(output, 8);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.width(), c.Width);
    ASSERT_EQ(picture.height(), c.Height);
    const TComparison comparison = Compare(picture, c.Expected);
    EXPECT_GT(comparison.Compared, c.Width * c.Height / 2);
    EXPECT_EQ(comparison.Differing, 0) << comparison.FirstDifferences;
    if (c.Extra) c.Extra(picture);
  }
}

}  // namespace
}  // namespace vexmora::test
