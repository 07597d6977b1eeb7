#include "app/gui/core_events.h"

namespace vexmora {

void CoreEvents::EndOfRunNotice(const std::vector<std::string>& finishedList, const std::string& completionText) {
  QStringList lines;
  for (const std::string& line : finishedList) lines << QString::fromStdString(line);
  emit endOfRunNotice(lines, QString::fromStdString(completionText));
}

}  // namespace vexmora
