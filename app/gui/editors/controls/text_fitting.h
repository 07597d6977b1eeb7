#pragma once

// Translated captions are as long as the language makes them. A window that
// must stay within the screen fits its captions to a width: texts of check
// boxes, radio buttons and labels break into lines at blanks, group titles
// are shortened with an ellipsis (the whole title in the hint), and choice
// boxes stop widening to their longest item.

#include <QString>
#include <functional>

class QWidget;

namespace vexmora {

// `text` broken at blanks so that no line is wider than `maxWidth` as
// `widthOf` measures it; a single word wider than that keeps a line of its
// own. Line breaks already in the text stay.
QString WrappedText(const QString& text, int maxWidth, const std::function<int(const QString&)>& widthOf);

// Fits every caption inside `window` to `maxWidth` pixels as above.
void FitCaptionsToWidth(QWidget& window, int maxWidth);

}  // namespace vexmora
