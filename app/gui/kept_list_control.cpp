#include "app/gui/kept_list_control.h"

#include <QStringList>

#include "app/core/app_core.h"
#include "app/core/kept_list_keeper.h"
#include "app/core/program_files.h"
#include "app/gui/core_events.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

KeptListControl::KeptListControl(MainWindow& window, CoreEvents& events, const std::string& listFile)
    : QObject(&window), m_main(window), m_keeper(std::make_unique<TKeptListKeeper>(window.Core(), listFile)) {
  const auto changed = [this] { m_keeper->Changed(); };
  for (auto rowNotice : {&CoreEvents::rowInserted, &CoreEvents::rowRemoved, &CoreEvents::rowChanged})
    connect(&events, rowNotice, this, changed);
  connect(&events, &CoreEvents::rowMoved, this, changed);
  connect(&events, &CoreEvents::listReset, this, changed);
  connect(&events, &CoreEvents::stateChanged, this, changed);
  connect(&events, &CoreEvents::taskEnded, this, changed);
}

KeptListControl::~KeptListControl() = default;

void KeptListControl::RestoreAtStart() {
  const TDialogTexts& texts = LanguageTexts().Dialog;
  const TKeptListStart start = m_keeper->Open(m_main.Files().Settings().KeepList);
  switch (start.Action) {
    case TListAtStart::SetAside: {
      const QString problem = ToQString(start.Problem);
      ShowMessage(&m_main, TMessageKind::Warning, ProgramTitle(),
                  start.SetAsideAs.empty()
                      ? problem
                      : ToQString(WithValue(texts.ListSetAside, start.SetAsideAs)) + QStringLiteral("\n\n") + problem);
      break;
    }
    case TListAtStart::Ask:
      if (AskQuestion(&m_main, ProgramTitle(), ToQString(texts.RestoreList)))
        BringBack();
      else
        m_keeper->Discard();
      break;
    case TListAtStart::Restore:
      BringBack();
      break;
    case TListAtStart::StartEmpty:
    case TListAtStart::NotKept:
      break;
  }
}

void KeptListControl::BringBack() {
  const std::vector<std::string> failures = m_keeper->Restore();
  m_main.UpdateCommands();
  if (failures.empty()) return;
  QStringList lines{ToQString(LanguageTexts().Dialog.ListNotRestored)};
  for (const std::string& failure : failures) lines << ToQString(failure);
  ShowMessage(&m_main, TMessageKind::Warning, ProgramTitle(), lines.join(QLatin1Char('\n')));
}

void KeptListControl::ProgramEnding() { m_keeper->Close(m_main.Files().Settings().KeepList); }

}  // namespace vexmora
