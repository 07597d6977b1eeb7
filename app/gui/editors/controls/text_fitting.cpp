/*
 * Breaks or shortens captions to fit a width. FitCaptionsToWidth visits the window's descendants
 * by class and writes the results back into them, so it belongs after the texts are set.
 * WrappedText gets its measuring function from the caller and needs no widget.
 */
#include "app/gui/editors/controls/text_fitting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>

namespace vexmora {

QString WrappedText(const QString& text, int maxWidth, const std::function<int(const QString&)>& widthOf) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      // A line's first word is taken unmeasured, so an overlong word leaves no empty line before
      // it. If every character counts 1 and the width is 7, "one two three" becomes "one two" and
      // "three".
      if (line.isEmpty() || widthOf(longer) <= maxWidth) {
        line = longer;
        continue;
      }
      lines << line;
      line = word;
    }
    // Runs for an empty paragraph too, which keeps blank lines in the text.
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

namespace {

// The caption as the user reads it: "&&" is one "&", a lone "&" marks a key.
int CaptionWidth(const QFontMetrics& metrics, const QString& text) {
  return metrics.size(Qt::TextShowMnemonic, text).width();
}

}  // namespace

void FitCaptionsToWidth(QWidget& window, int maxWidth) {
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    // Push buttons and tool buttons are found as well, and keep their captions on one line.
    if (qobject_cast<QCheckBox*>(button) == nullptr && qobject_cast<QRadioButton*>(button) == nullptr) continue;
    const QFontMetrics metrics = button->fontMetrics();
    button->setText(WrappedText(button->text(), maxWidth,
                                [&](const QString& line) { return CaptionWidth(metrics, line); }));
  }
  for (QLabel* label : window.findChildren<QLabel*>()) {
    // A break could fall inside the markup of rich text, and setText would remove a label's
    // picture.
    if (label->textFormat() == Qt::RichText || !label->pixmap().isNull()) continue;
    const QFontMetrics metrics = label->fontMetrics();
    label->setText(WrappedText(label->text(), maxWidth,
                               [&](const QString& line) { return CaptionWidth(metrics, line); }));
  }
  for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
    const QString title = group->title();
    const QString shown = group->fontMetrics().elidedText(title, Qt::ElideRight, maxWidth);
    group->setTitle(shown);
    group->setToolTip(shown == title ? QString() : title);
  }
  for (QComboBox* box : window.findChildren<QComboBox*>()) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sizes the box for 16 characters and the icon; longer items no longer widen it.
    box->setMinimumContentsLength(16);
  }
}

}  // namespace vexmora
