#pragma once

#include <QString>
#include <string>

namespace vexmora {

// The program keeps its texts in UTF-8.
inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }

}  // namespace vexmora
