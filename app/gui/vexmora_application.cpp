#include "app/gui/vexmora_application.h"


#include "app/gui/exception_text.h"
#include "app/gui/editors/controls/message_box.h"
#include "engine/ffmpeg_exception.h"

namespace vexmora {

namespace {

void Present(bool warning, const std::string& message) {
  ShowMessage(QApplication::activeWindow(), warning ? TMessageKind::Warning : TMessageKind::Error,
              ProgramTitle(), QString::fromStdString(AppExceptionText(message)));
}

}  // namespace

VexmoraApplication::VexmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VexmoraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    ShowAppException(failure);
  } catch (...) {
    ShowUnknownException();
  }
  return false;
}

void VexmoraApplication::ShowAppException(const std::exception& failure) {
  Present(dynamic_cast<const FFmpegException*>(&failure) != nullptr, failure.what());
}

void VexmoraApplication::ShowUnknownException() { Present(false, "Unknown error"); }

}  // namespace vexmora
