#pragma once

// Small controls of the option editor: a group of exclusive choices, a
// colour button, and the frame picture drawn letterboxed. The letterbox and
// the sliders that jump to a click serve the main window's pictures too.

#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "platform/bitmap.h"

class QButtonGroup;
class QSlider;

namespace vexmora {

// Where a picture of size `picture` is drawn in `area`: as large as fits
// with its aspect kept, centred, the rest left to the background.
QRect LetterboxRect(const QSize& picture, const QSize& area);

// A click on the slider's track moves the handle to the click (as a drag
// would), not a page towards it.
void JumpToClicks(QSlider& slider);

// A titled group of radio buttons; index -1 when none is chosen.
class ChoiceGroup : public QGroupBox {
  Q_OBJECT

 public:
  ChoiceGroup(const QString& objectName, int count, QWidget* parent = nullptr);
  int CurrentIndex() const;
  void SetCurrentIndex(int index);
  void SetItemTexts(const QStringList& texts);
  int Count() const;

 private:
  QButtonGroup* m_buttons;
};

// Shows a colour (0x00BBGGRR, as the option records keep it) and lets the
// user choose another with the colour dialog.
class ColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit ColorButton(const QString& objectName, QWidget* parent = nullptr);
  int32_t Color() const { return m_color; }
  void SetColor(int32_t color);

 private:
  void Choose();

  int32_t m_color = 0;
};

// The decoded frame, scaled to fit with its aspect kept and centred on black.
class FrameView : public QWidget {
  Q_OBJECT

 public:
  explicit FrameView(QWidget* parent = nullptr);
  void Show(const TBitmap& bitmap);
  void Clear();
  const QImage& Image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

}  // namespace vexmora
