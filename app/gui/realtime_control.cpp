#include "app/gui/realtime_control.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <filesystem>

#include "app/core/app_core.h"
#include "app/core/program_files.h"
#include "app/gui/bitmap_image.h"
#include "app/gui/core_events.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_panel.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/realtime_preview.h"
#include "platform/worker_thread.h"

namespace vexmora {

RealtimeControl::RealtimeControl(MainWindow& window, PreviewPanel& panel)
    : QObject(&window), m_main(window), m_core(window.Core()), m_panel(panel), m_realtime(*panel.grpRealtimePreview) {
  TAppCore& core = window.Core();
  m_realtime.OutputNameOf = [this](const std::string& hint) { return OutputNameOf(hint); };
  core.PreviewerFactory = [this](int row) -> std::unique_ptr<TPreviewer> {
    const TAppCore& owner = m_main.Core();
    if (row < 0 || row >= owner.FileRowCount()) return nullptr;
    return m_realtime.MakePreviewer(std::filesystem::path(owner.OutFile(row).Path).filename().string());
  };
  core.Merger().OnPreviewBitmap = [this](TCustomFFmpegVCL*, const TPreviewInfo& info) {
    if (info.Bitmap != nullptr) m_realtime.ShowMergePicture(ImageOf(*info.Bitmap));
  };
  connect(&m_realtime, &RealtimePreview::realtimePreviewSwitched, this, &RealtimeControl::SwitchConverterPreview);
  connect(&m_realtime, &RealtimePreview::mergePreviewSwitched, this, &RealtimeControl::SwitchMergePreview);
  connect(&window.Events(), &CoreEvents::stateChanged, this, &RealtimeControl::OnStateChanged);
  ApplySetting(window.Files().Settings().ShowRTPreview);
}

RealtimeControl::~RealtimeControl() {
  // The tabs go with the window; the components outlive it.
  m_core.PreviewerFactory = nullptr;
  m_core.Merger().OnPreviewBitmap = nullptr;
}

bool RealtimeControl::Shown() const { return m_main.Files().Settings().ShowRTPreview; }

void RealtimeControl::ApplySetting(bool showRealtimePreview) {
  {
    const QSignalBlocker blocker(m_realtime.chkRealtimePreview);
    m_realtime.chkRealtimePreview->setChecked(true);
  }
  {
    const QSignalBlocker blocker(m_realtime.chkMergePreview);
    m_realtime.chkMergePreview->setChecked(true);
  }
  SwitchConverterPreview(showRealtimePreview);
  SwitchMergePreview(showRealtimePreview);
  m_panel.ShowRealtimePreview((m_converting || m_merging) && showRealtimePreview);
}

void RealtimeControl::SwitchConverterPreview(bool on) {
  m_main.Core().SetRealtimePreview(on && Shown());
  m_realtime.grpRealtimeTask->setVisible(on);
}

void RealtimeControl::SwitchMergePreview(bool on) { m_main.Core().Merger().SetPreviewBitmap(on && Shown()); }

void RealtimeControl::OnStateChanged() {
  const TAppCore& core = m_main.Core();
  const bool startedConverting = core.Converting() && !m_converting;
  const bool startedMerging = core.Merging() && !m_merging;
  m_converting = core.Converting();
  m_merging = core.Merging();
  if (startedConverting) {
    m_realtime.ShowMergePreview(false);
    // The switch is offered when every processor converts a file of its own.
    m_realtime.chkRealtimePreview->setVisible(core.ThreadCount() == ProcessorCount());
  }
  if (startedMerging) {
    const int mergeRow = core.RowCount() - 1;
    const std::string name = core.IsMergeRow(mergeRow) ? core.Row(mergeRow)[TListCell::OutputName] : std::string();
    m_realtime.ShowMergePreview(true, ToQString(name));
  }
  m_panel.ShowRealtimePreview((m_converting || m_merging) && Shown());
}

std::string RealtimeControl::OutputNameOf(const std::string& hint) const {
  const TAppCore& core = m_main.Core();
  for (int row = 0; row < core.FileRowCount(); ++row)
    if (core.Row(row)[TListCell::TempName] == hint) return core.Row(row)[TListCell::OutputName];
  return {};
}

}  // namespace vexmora
