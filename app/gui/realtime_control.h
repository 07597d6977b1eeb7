#pragma once

// Connects the realtime preview to the runs: the conversion component's
// tasks get a tab each through the panel's previewers, the merge component's
// pictures go to the merge group; the group replaces the file preview while
// a run or merge is active and the ShowRTPreview setting is on, and its
// switches turn the components' previews on and off, also during a run.

#include <QObject>
#include <string>

namespace vexmora {

class MainWindow;
class PreviewPanel;
class TAppCore;
class RealtimePreview;

class RealtimeControl : public QObject {
  Q_OBJECT

 public:
  RealtimeControl(MainWindow& window, PreviewPanel& panel);
  ~RealtimeControl() override;

  // After the options window closed: the switches ticked, the previews on
  // as the setting says, the group shown exactly when a run is active and
  // the setting is on.
  void ApplySetting(bool showRealtimePreview);
  // The output name of the row whose temporary is `hint`; empty when none.
  std::string OutputNameOf(const std::string& hint) const;

 private:
  void OnStateChanged();
  void SwitchConverterPreview(bool on);
  void SwitchMergePreview(bool on);
  bool Shown() const;

  MainWindow& m_main;
  TAppCore& m_core;  // outlives the window
  PreviewPanel& m_panel;
  RealtimePreview& m_realtime;
  bool m_converting = false;
  bool m_merging = false;
};

}  // namespace vexmora
