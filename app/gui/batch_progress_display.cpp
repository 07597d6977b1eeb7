#include "app/gui/batch_progress_display.h"

#include <QLabel>
#include <QTimer>

#include "app/core/app_core.h"
#include "app/gui/core_events.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"

namespace vexmora {

BatchProgressDisplay::BatchProgressDisplay(MainWindow& window, CoreEvents& events, QLabel& label)
    : QObject(&window), m_main(window), m_label(label), m_due(new QTimer(this)) {
  m_due->setSingleShot(true);
  m_due->setInterval(0);
  connect(m_due, &QTimer::timeout, this, &BatchProgressDisplay::Show);
  connect(&events, &CoreEvents::rowChanged, m_due, qOverload<>(&QTimer::start));
  connect(&events, &CoreEvents::stateChanged, m_due, qOverload<>(&QTimer::start));
}

// A merge has no figures of files; it shows its own row.
void BatchProgressDisplay::Show() {
  const TAppCore& core = m_main.Core();
  if (!core.Converting()) {
    m_main.setWindowTitle(ProgramTitle());
    m_label.clear();
    return;
  }
  const TBatchFigures figures = core.BatchProgress();
  const QString percent = ToQString(BatchPercentText(figures));
  m_main.setWindowTitle(percent + QStringLiteral(" - ") + ProgramTitle());
  m_label.setText(ToQString(BatchFilesText(figures)) + QLatin1Char('\n') + percent);
}

}  // namespace vexmora
