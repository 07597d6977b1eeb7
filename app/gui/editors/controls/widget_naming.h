#pragma once

// Widgets carry the names the program's texts and tests know them by.

#include <QString>

namespace vexmora {

// `widget` named `name`, for building a window in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace vexmora
