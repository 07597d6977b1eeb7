#pragma once

// A folder the user chooses for output or snapshots: the folder dialog, the
// type of the disc it lies on, and the refusal shown for a missing folder or
// one on a CD or DVD. Each control keeps the first two as seams for tests.

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace vexmora {

// The desktop's folder dialog; empty when cancelled.
QString AskForFolder(QWidget* parent, const QString& title, const QString& start);

// The file system type of the disc `folder` lies on.
std::string FileSystemTypeOf(const QString& folder);

// True when `folder` may be taken. Otherwise the reason is shown: an error box
// with `missingText` for a folder that does not exist, the optical-disc
// refusal for one on a CD or DVD (`fileSystemOf` answers the disc's type).
bool AcceptChosenFolder(QWidget* parent, const QString& folder, const std::string& missingText,
                        const std::function<std::string(const QString& folder)>& fileSystemOf);

}  // namespace vexmora
